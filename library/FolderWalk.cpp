#include "library/FolderWalk.h"

#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TFolderId = std::pair<dev_t, ino_t>;

struct TDirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The names in one folder, read whole before any of them is looked at, so
// that only one folder is open at a time however deep the tree goes.
std::vector<QByteArray> NamesIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return names;
    }
    const std::unique_ptr<DIR, TDirCloser> dir(fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace

bool TFolderWalk::IsBookName(const QString& name)
{
    return name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

bool TFolderWalk::Walk(const QString& root, const std::atomic<bool>& cancel, const Found& found)
{
    std::set<TFolderId> seen;
    std::vector<QByteArray> pending{QFile::encodeName(root)};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        struct stat info {};
        if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || !seen.insert({info.st_dev, info.st_ino}).second) {
            continue;
        }
        std::vector<QByteArray> names = NamesIn(folder);
        // Depth first, in name order, as a file manager lists them.
        std::sort(names.rbegin(), names.rend());
        for (const QByteArray& name : names) {
            if (cancel.load(std::memory_order_relaxed)) {
                return false;
            }
            const QByteArray path = folder.endsWith('/') ? folder + name : folder + '/' + name;
            // Through links: a link that loops fails here, or leads to a
            // folder already seen.
            if (::stat(path.constData(), &info) != 0) {
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(path);
            } else if (S_ISREG(info.st_mode) && IsBookName(QFile::decodeName(name))) {
                found(QFile::decodeName(path));
            }
        }
    }
    return true;
}
