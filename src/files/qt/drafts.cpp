// Drafts where Qt's files are used: none are kept. Without a lock that the
// system lets go of when a process dies, a window cannot tell its own drafts
// from those of one that is gone; the list is then kept only by its saves.
#include "files/drafts.h"

namespace vcl {

struct DraftFile::State {};
DraftFile::DraftFile() = default;
DraftFile::~DraftFile() = default;
std::string DraftFile::keep(const ListDraft &, const std::atomic<bool> *) { return {}; }
void DraftFile::remove() {}

struct LeftDraft::Hold {};
LeftDraft::LeftDraft() = default;
LeftDraft::~LeftDraft() = default;
LeftDraft::LeftDraft(LeftDraft &&) noexcept = default;
LeftDraft &LeftDraft::operator=(LeftDraft &&) noexcept = default;
void LeftDraft::remove() {}

std::vector<LeftDraft> leftDrafts() { return {}; }

void OnEndingSignal(QObject *, std::function<void()>) {}

} // namespace vcl
