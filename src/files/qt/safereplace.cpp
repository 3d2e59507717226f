// The safe replace where the system's own calls are not used
// (files/safereplace.h): Qt's QSaveFile, which writes a new file beside the old
// one and renames it over it. It would drop the old file's extended
// attributes, so a file that has some is written in place instead, as is one
// in a folder that takes no new file.
#include "files/safereplace.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

#include "files/paths.h"
#include "files/xattrs.h"

namespace vcl::fileio {

struct SafeReplace::State {
    std::string name;
    QString target;
    std::optional<QSaveFile> replacing;
    std::optional<QFile> inPlace;
    qint64 written = 0;
    FileStamp stamp;

    QIODevice &device() { return replacing ? static_cast<QIODevice &>(*replacing) : *inPlace; }
};

SafeReplace::SafeReplace(const std::string &fileName) : d(std::make_unique<State>()) { d->name = fileName; }

SafeReplace::~SafeReplace() { cancel(); }

void SafeReplace::open(uint64_t, std::function<std::string()>)
{
    State &s = *d;
    if (const int error = unusableName(s.name))
        throw createError(s.name, systemReason(error));
    const QFileInfo target(fileNameToQt(s.name));
    if (target.isDir())
        throw createError(s.name, systemReason(EISDIR));
    if (target.exists() && !target.isFile())
        throw createError(s.name, "Is not a regular file");
    s.target = target.isSymLink() && target.exists() ? target.canonicalFilePath() : target.filePath();
    if (target.exists() && hasAttributes(fileNameFromQt(s.target))) {
        // Opened without cutting it: the old bytes stay until overwritten.
        s.inPlace.emplace(s.target);
        if (!s.inPlace->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw createError(s.name, withoutFullStop(fileNameFromQt(s.inPlace->errorString())));
        return;
    }
    s.replacing.emplace(s.target);
    // A folder that takes no new file: the file itself is written.
    s.replacing->setDirectWriteFallback(true);
    if (!s.replacing->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw createError(s.name, withoutFullStop(fileNameFromQt(s.replacing->errorString())));
}

void SafeReplace::write(std::string_view part)
{
    QIODevice &out = d->device();
    if (out.write(part.data(), qint64(part.size())) != qint64(part.size())) {
        const std::string why = withoutFullStop(fileNameFromQt(out.errorString()));
        cancel();
        throw writeError(why);
    }
    d->written += qint64(part.size());
}

std::string SafeReplace::commit()
{
    State &s = *d;
    bool done = false;
    std::string why;
    if (s.replacing) {
        done = s.replacing->commit();
        why = fileNameFromQt(s.replacing->errorString());
        s.replacing.reset();
    } else {
        done = s.inPlace->resize(s.written) && s.inPlace->flush();
        why = fileNameFromQt(s.inPlace->errorString());
        s.inPlace.reset();
    }
    if (!done)
        throw writeError(withoutFullStop(why));
    currentStamp(s.name, s.stamp);
    // Qt's files flush no folder: nothing to tell of.
    return {};
}

void SafeReplace::cancel()
{
    if (d->replacing)
        d->replacing->cancelWriting();
    d->replacing.reset();
    d->inPlace.reset();
}

FileStamp SafeReplace::stamp() const { return d->stamp; }

} // namespace vcl::fileio
