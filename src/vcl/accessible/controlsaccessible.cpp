#include "vcl/accessible/controlsaccessible.h"

#include <QAccessibleWidget>

#include "vcl/controls.h"
#include "vcl/form.h"

namespace vcl {

namespace {

// A link: its text is its name, and its one action does what a click does.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(TStaticText *link) : QAccessibleWidget(link, QAccessible::Link) {}

    TStaticText *link() const { return static_cast<TStaticText *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return link()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString &name) override
    {
        if (name != pressAction())
            return;
        // Later, from the event loop: the request is answered first, and an
        // error box the click may show does not run inside it.
        QMetaObject::invokeMethod(link(), &TStaticText::Click, Qt::QueuedConnection);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *createControlsAccessible(const QString &className, QObject *object)
{
    // A plain widget would be a "filler"; a top-level window is a frame,
    // named by its caption.
    if (className == QLatin1String(TForm::staticMetaObject.className()))
        if (auto *form = qobject_cast<TForm *>(object))
            return new QAccessibleWidget(form, QAccessible::Window);
    // A panel only groups the controls on it; as a plain frame it would read
    // as a second, unnamed window inside the window.
    if (className == QLatin1String(TPanel::staticMetaObject.className()))
        if (auto *panel = qobject_cast<TPanel *>(object))
            return new QAccessibleWidget(panel, QAccessible::Grouping);
    if (className == QLatin1String(TStaticText::staticMetaObject.className()))
        if (auto *link = qobject_cast<TStaticText *>(object))
            return new LinkAccessible(link);
    return nullptr;
}

} // namespace

void installControlsAccessible()
{
    static const bool installed = (QAccessible::installFactory(createControlsAccessible), true);
    (void)installed;
}

} // namespace vcl
