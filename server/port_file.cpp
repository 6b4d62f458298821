/*
 * Announces a running server's port through a small file and takes the announcement back later.
 * Publishing first secures the parent folder, then writes a temporary file beside the target and
 * renames it into place. Withdrawing reads the file back and deletes it only while it still holds
 * the same port. Refusals while publishing are thrown as one exception type that names the path.
 */
#include "port_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace domivo::server {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why)
{
    throw std::runtime_error("cannot publish the port in " + path.string() + ": " + why);
}

// The folder the port file lives in, made private to this user.
void ensurePrivateFolder(const std::filesystem::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        refuse(folder, std::strerror(errno));
    }
    struct stat st
    {
    };
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test below.
    if (::lstat(folder.c_str(), &st) != 0) {
        refuse(folder, std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
        refuse(folder, "it is not a folder");
    }
    if (st.st_uid != ::geteuid()) {
        refuse(folder, "the folder belongs to another user");
    }
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        refuse(folder, std::strerror(errno));
    }
}

} // namespace

void publishPort(const std::filesystem::path& file, std::uint16_t port)
{
    ensurePrivateFolder(file.parent_path());
    // Placed in the same folder because rename is atomic only within one filesystem.
    std::string temp = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        refuse(file, std::strerror(errno));
    }
    const std::string line = std::to_string(port) + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Saved at once, since close and unlink may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Readers see the old file or the new one, never a half-written one.
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        const int failed = written ? errno : error;
        ::unlink(temp.c_str());
        refuse(file, std::strerror(failed));
    }
}

void withdrawPort(const std::filesystem::path& file, std::uint16_t port)
{
    std::ifstream in(file);
    unsigned named = 0;
    // A missing or unreadable file leaves `named` at 0, so nothing is deleted.
    if (in >> named && named == port) {
        in.close();
        ::unlink(file.c_str());
    }
}

} // namespace domivo::server
