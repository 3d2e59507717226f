// The window on a German desktop (run with LC_ALL=de_DE.UTF-8): Qt's own
// parts speak German, the program's own texts and the confirmation box stay
// as they are; and a phrase list named on the command line, loaded as the
// load button loads one.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include "U_Quorvel.h"
#include "support/files.h"
#include "support/modal.h"
#include "support/vclmain.h"
#include "support/window.h"

namespace {

// The texts of the context menu the widget opens on a right click (where a
// user right-clicks: its viewport, for a scroll area); closed again. Some
// widgets run the menu's own event loop, others only pop it up.
QStringList contextMenuOf(QWidget *widget)
{
    QStringList texts;
    bool read = false;
    auto readMenu = [&] {
        if (read || !modal::waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
            return;
        read = true;
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    texts << a->text().section(QLatin1Char('\t'), 0, 0);
            menu->close();
        }
    };
    QTimer::singleShot(0, widget, readMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
    readMenu();
    return texts;
}

} // namespace

class Desktop : public window::Fixture {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init()
    {
        // layoutStaysLeftToRight runs under Hebrew too; the rest in German.
        if (QTest::currentTestFunction() != QByteArrayLiteral("layoutStaysLeftToRight"))
            QVERIFY2(QLocale().language() == QLocale::German, "run with LC_ALL=de_DE.UTF-8");
        QVERIFY(showWindow());
    }
    void cleanup() { closeWindow(); }

    // The file dialog's own buttons in German; its title, the program's, as
    // it is. (Debian's qt6-translations-l10n holds Qt's German.)
    void fileDialogSpeaksGerman()
    {
        QString cancel, title;
        modal::Answer reply{modal::inspect([&](QWidget *w) -> QString {
                                QFileDialog *d = nullptr;
                                if (QString e = modal::needFileDialog(w, d); !e.isEmpty())
                                    return e;
                                cancel = modal::fileDialogButton(d, QDialogButtonBox::Cancel)->text();
                                title = d->windowTitle();
                                return {};
                            }),
                            modal::cancelDialog()};
        QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(cancel, QStringLiteral("Abbrechen"));
        QCOMPARE(title, QStringLiteral("Load Plrase list"));
    }

    // The text boxes' context menus, Qt's (the highlight box, the grid's
    // cell editor) and QScintilla's (the phrase list), in German.
    void contextMenusSpeakGerman()
    {
        const QStringList edit = contextMenuOf(form->FillWordEdt);
        QVERIFY2(edit.contains(QStringLiteral("&Rückgängig")) && edit.contains(QStringLiteral("Alles auswählen")),
            qPrintable(edit.join(QStringLiteral(", "))));
        auto *editor = form->FillWordsMemo->findChild<QsciScintilla *>();
        QVERIFY(editor);
        const QStringList list = contextMenuOf(editor->viewport());
        QVERIFY2(list.contains(QStringLiteral("&Rückgängig")) && list.contains(QStringLiteral("Ein&fügen")),
            qPrintable(list.join(QStringLiteral(", "))));
    }

    // The question before unsaved edits are lost is the program's own: its
    // title and buttons untranslated, in their order.
    void confirmationBoxKeepsItsTexts()
    {
        form->FillWordsMemo->setFocus();
        QTest::keyClick(form->FillWordsMemo, 'x');
        QStringList buttons;
        QString title;
        modal::Answer reply{modal::inspect([&](QWidget *w) -> QString {
                                auto *box = qobject_cast<QMessageBox *>(w);
                                if (!box)
                                    return QStringLiteral("no message box: ") + modal::describe(w);
                                title = box->windowTitle();
                                QList<QAbstractButton *> shown = modal::buttonsOf(w);
                                std::sort(shown.begin(), shown.end(),
                                    [](auto *a, auto *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
                                for (QAbstractButton *b : shown)
                                    buttons << b->text();
                                return {};
                            }),
                            modal::pressButton(QStringLiteral("Cancel"))};
        QTest::mouseClick(form->LoadBtn, Qt::LeftButton);
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(title, QStringLiteral("Confirm"));
        QCOMPARE(buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("Cancel")}));
    }

    // Qt's translations would mirror the whole window for a right-to-left
    // language; the window keeps its stated layout (run under Hebrew too).
    void layoutStaysLeftToRight()
    {
        // The translations are in: Qt's own Cancel is not English.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(form->layoutDirection(), Qt::LeftToRight);
        QVERIFY(form->LoadBtn->mapTo(form.get(), QPoint()).x() > form->width() / 2);
    }

    // A file named on the command line: its text in the list, the grid
    // refilled from it and its first word applied, and both dialogs
    // proposing it, as after a load through the dialog.
    void fileFromCommandLineLoadsAsTheButtonDoes()
    {
        const QString list = path("Liste.txt");
        writeFile(list, "Blue ice\r\n");
        form->LoadFile(QFile::encodeName(list).toStdString());
        QCOMPARE(listText(), std::string("Blue ice\r\n"));
        QCOMPARE(form->Grid1->Cell(0, 0), std::string("Blue ice"));
        QCOMPARE(form->FillWordEdt->Text(), std::string("Blue"));
        QVERIFY(!form->Modified());
        QCOMPARE(form->SaveDialog1->FileName(), QFile::encodeName(list).toStdString());
        QCOMPARE(form->OpenDialog1->FileName(), QFile::encodeName(list).toStdString());
    }

    // One that cannot be read: the load's own error box; nothing changes.
    void unreadableFileFromCommandLineGivesTheLoadsError()
    {
        const std::string before = listText();
        const QString missing = path("fehlt.txt");
        modal::SeenBox shown;
        modal::Answer reply{modal::readMessageBox(shown), modal::pressKey(Qt::Key_Return)};
        // As the program calls it: after the window's activation, from the
        // event loop, where the layer shows a handler's error.
        form->AfterActivation([&](vcl::TObject *) { form->LoadFile(QFile::encodeName(missing).toStdString()); });
        QTRY_VERIFY(!shown.text.isEmpty());
        QVERIFY2(reply.ok(), reply.why());
        QCOMPARE(shown.text, QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(listText(), before);
    }
};

QUORVEL_TEST_MAIN(Desktop)

#include "tst_desktop.moc"
