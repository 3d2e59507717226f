#include "vcl/colors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

QColor mixed(const QColor &from, const QColor &to, int step, int steps)
{
    const auto channel = [&](int a, int b) { return int(std::lround(a + double(b - a) * step / steps)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor &ink, const QColor &paper, double minRatio)
{
    const QColor rgb = ink.toRgb();
    const bool darkPaper = ContrastRatio(Qt::white, paper) > ContrastRatio(Qt::black, paper);
    // On a light paper the colour needs no more than it has on white, as it
    // was made: there it is drawn exactly as given.
    const double needed = darkPaper ? minRatio : std::min(minRatio, ContrastRatio(rgb, Qt::white));
    if (ContrastRatio(rgb, paper) >= needed)
        return ink;
    // Mixing with white or black keeps the hue: each channel moves the same
    // share of its way there.
    const QColor end = darkPaper ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int steps = 256;
    for (int step = 1; step < steps; ++step) {
        const QColor c = mixed(rgb, end, step, steps);
        if (ContrastRatio(c, paper) >= needed)
            return c;
    }
    return end;
}

namespace {

void applyButtonFace(QWidget *control)
{
    // Only this role is the control's own; the others stay inherited.
    QPalette p;
    p.setColor(QPalette::Window, QApplication::palette(control).color(QPalette::Button));
    control->setPalette(p);
}

// Takes the new theme's button face when the desktop's palette changes:
// the application hears of it first, whatever order the widgets hear it in.
class ButtonFace : public QObject {
public:
    explicit ButtonFace(QWidget *control) : QObject(control), control(control) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange)
            applyButtonFace(control);
        return false;
    }

private:
    QWidget *control;
};

} // namespace

void ShowButtonFace(QWidget *control)
{
    applyButtonFace(control);
    control->setAutoFillBackground(true);
    new ButtonFace(control);
}

} // namespace vcl
