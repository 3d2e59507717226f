#include "vcl/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>

#include <utility>
#include <vector>

#include "vcl/application.h"
#include "files/textfile.h"
#include "vcl/form.h"
#include "vcl/qtext.h"

namespace vcl {

namespace {

// Qt adds the default extension to every name typed without one, so an
// existing file without an extension (common on Linux) could not be opened by
// typing its name. Opening, such a name stays as typed when it is a regular
// file (or a link to one) and NAME.ext does not exist. No Q_OBJECT: a
// subclass with a meta-object of its own would not get the system's dialog.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QString extension = defaultSuffix();
        if (acceptMode() == AcceptOpen && !extension.isEmpty()) {
            const QStringList withExtension = selectedFiles();
            setDefaultSuffix(QString());
            // The two differ only where Qt added the extension to a typed
            // name; a file picked from the list comes back as it is.
            const QStringList asTyped = selectedFiles();
            const bool takeAsTyped = withExtension.size() == 1 && asTyped.size() == 1 &&
                                     asTyped != withExtension && !QFileInfo::exists(withExtension.first()) &&
                                     QFileInfo(asTyped.first()).isFile();
            if (!takeAsTyped)
                setDefaultSuffix(extension);
        }
        QFileDialog::accept();
    }

    void done(int result) override
    {
        // The list of names completing the one typed would stay on the
        // screen after a dialog that is kept for the next opening.
        for (QCompleter *completer : findChildren<QCompleter *>())
            if (QAbstractItemView *list = completer->popup(); list->isVisible())
                list->hide();
        QFileDialog::done(result);
    }
};

// The offscreen and minimal platforms have no file dialog of their own, and
// tests must be able to reach into the dialog's widgets.
bool nativeDialogsWanted()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// A folder is the user's own when it lies inside their home folder and they
// may write it: a build tree or a copy of the program of their own. An
// installed copy's folder (/usr/bin) never is, not even for root, who may
// write it: the user's documents folder (their home when there is none)
// stands in for it, so that no list is saved among the system's programs.
bool isUsersOwn(const QString &folder)
{
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString path = QFileInfo(folder).canonicalFilePath();
    // A home of "/" would hold every folder.
    if (home.isEmpty() || home == QDir::rootPath() || path.isEmpty())
        return false;
    return (path == home || path.startsWith(home + QLatin1Char('/'))) && QFileInfo(path).isWritable();
}

QString startFolder(const QString &folder)
{
    if (isUsersOwn(folder))
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

TOpenDialog::TOpenDialog(QWidget *owner) : QObject(owner), owner(owner) {}

TOpenDialog::~TOpenDialog() { delete kept; }

void TOpenDialog::SetFilter(const std::string &filter)
{
    nameFilters.clear();
    descriptions.clear();
    const QStringList parts = toQt(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // "*.*" means every file, but Qt's matcher wants a dot in the name.
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // Qt takes the patterns from the last parentheses, and with the details
        // hidden shows what stands before them: the description, unparsed
        // (it may hold parentheses of its own, "All files (*,*)").
        descriptions << parts[i];
        nameFilters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    filterIndex = 1;
}

void TOpenDialog::prepare(QFileDialog &dialog) const
{
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (saving())
        options |= QFileDialog::DontConfirmOverwrite;
    if (!nativeDialogsWanted())
        options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);
    dialog.setAcceptMode(saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A missing file is returned too: opening it reports the error.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!title.empty())
        dialog.setWindowTitle(toQt(title));
    dialog.setDefaultSuffix(toQt(defaultExt));

    // The filter before the name: in a save dialog, selecting a filter
    // rewrites the extension of the name shown.
    if (!nameFilters.isEmpty()) {
        dialog.setNameFilters(nameFilters);
        if (filterIndex >= 1 && filterIndex <= nameFilters.size())
            dialog.selectNameFilter(nameFilters[filterIndex - 1]);
    }

    const QString proposed = QDir::fromNativeSeparators(fileNameToQt(fileName));
    const QFileInfo info(proposed);
    if (proposed.contains(QLatin1Char('/')))
        dialog.setDirectory(info.path());   // "/" and "C:/" stay roots
    else if (!initialDir.empty())
        dialog.setDirectory(startFolder(QDir::fromNativeSeparators(fileNameToQt(initialDir))));
    if (!info.fileName().isEmpty())
        dialog.selectFile(info.fileName());
}

bool TOpenDialog::Execute()
{
    QWidget *const parent = owner ? owner : boxOwner();
    // Without a name to propose, a kept dialog would still show the name
    // typed last: such an opening starts afresh.
    if (!kept || kept->parentWidget() != parent || fileName.empty()) {
        delete kept;
        kept = new FileDialog(parent);
    }
    QFileDialog &dialog = *kept;
    prepare(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    fileName = fileNameFromQt(QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath()));
    // Qt's own dialog answers with the description shown, native ones with
    // the whole entry.
    const QString selected = dialog.selectedNameFilter();
    qsizetype entry = nameFilters.indexOf(selected);
    for (qsizetype i = 0; entry < 0 && i < descriptions.size(); ++i)
        if (descriptions[i].simplified() == selected)
            entry = i;
    if (entry >= 0)
        filterIndex = int(entry) + 1;
    return true;
}

namespace {

// QMessageBox centres itself on its parent; the box belongs in the middle of
// the screen.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *e) override
    {
        QMessageBox::showEvent(e);
        if (e->spontaneous())
            return;
        CentreOnScreen(this, parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen());
    }
};

// Left to right.
struct BoxButton {
    TMsgDlgBtn button;
    const char *text;
    int result;
};
constexpr BoxButton boxButtons[] = {
    {TMsgDlgBtn::mbYes, "&Yes", mrYes},
    {TMsgDlgBtn::mbNo, "&No", mrNo},
    {TMsgDlgBtn::mbOK, "OK", mrOk},
    {TMsgDlgBtn::mbCancel, "Cancel", mrCancel},
};

struct BoxType {
    QMessageBox::Icon icon;
    const char *title;
};

BoxType boxType(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return {QMessageBox::Warning, "Warning"};
    case TMsgDlgType::mtInformation: return {QMessageBox::Information, "Information"};
    case TMsgDlgType::mtConfirmation: break;
    }
    return {QMessageBox::Question, "Confirm"};
}

} // namespace

int MessageDlg(const std::string &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    for (const BoxButton &b : boxButtons)
        if (Buttons.testFlag(b.button))
            return MessageDlg(Msg, DlgType, Buttons, HelpCtx, b.button);
    return MessageDlg(Msg, DlgType, Buttons, HelpCtx, TMsgDlgBtn::mbCancel);
}

int MessageDlg(const std::string &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
               TMsgDlgBtn DefaultButton)
{
    (void)HelpCtx;
    const BoxType type = boxType(DlgType);
    MessageBox box(type.icon, QString::fromLatin1(type.title), toQt(Msg), QMessageBox::NoButton, boxOwner());
    box.setTextFormat(Qt::PlainText);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    box.setOption(QMessageBox::Option::DontUseNativeDialog);
#endif

    std::vector<std::pair<QPushButton *, int>> shown;
    for (const BoxButton &b : boxButtons) {
        if (!Buttons.testFlag(b.button))
            continue;
        // One role for all: the button box sorts by role, differently on
        // each platform, and keeps the order of adding within a role.
        shown.emplace_back(box.addButton(QString::fromLatin1(b.text), QMessageBox::ActionRole), b.result);
        if (b.button == DefaultButton)
            box.setDefaultButton(shown.back().first);
    }
    if (!shown.empty())
        box.setEscapeButton(shown.back().first);

    box.exec();
    for (const auto &[button, result] : shown)
        if (box.clickedButton() == button)
            return result;
    return mrCancel;
}

} // namespace vcl
