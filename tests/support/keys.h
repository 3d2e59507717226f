// Keys as a test names them: "Right", "S+Right" (Shift), "C+Delete" (Ctrl),
// "CS+Left", one after another with spaces between.
#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>

#include <map>

// Sends the keys of a space-separated string to one widget as simulated key clicks, left to right,
// looking each name up in a fixed table.
inline void press(QWidget *w, const QString &keys)
{
    static const std::map<QString, Qt::Key> names = {
        {"Left", Qt::Key_Left},     {"Right", Qt::Key_Right},         {"Down", Qt::Key_Down},
        {"Home", Qt::Key_Home},     {"End", Qt::Key_End},             {"Delete", Qt::Key_Delete},
        {"Backspace", Qt::Key_Backspace}, {"Z", Qt::Key_Z},       {"Insert", Qt::Key_Insert},
        {"C", Qt::Key_C},           {"X", Qt::Key_X},           {"Up", Qt::Key_Up},
    };
    for (const QString &k : keys.split(' ', Qt::SkipEmptyParts)) {
        const QString name = k.section('+', -1);
        // Without the test for '+', a bare "C" would count as its own modifier and go out as
        // Ctrl+C.
        const QString mods = k.contains('+') ? k.section('+', 0, 0) : QString();
        Qt::KeyboardModifiers m;
        if (mods.contains('C'))
            m |= Qt::ControlModifier;
        if (mods.contains('S'))
            m |= Qt::ShiftModifier;
        // An unknown name fails the test and returns here, before at() could throw; the keys after
        // it are not sent.
        QVERIFY2(names.count(name), qPrintable(name));
        QTest::keyClick(w, names.at(name), m);
    }
}
