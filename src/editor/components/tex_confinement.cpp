#include "editor/components/tex_confinement.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Rights of later kernels than the headers this may be built with.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif
#ifndef LANDLOCK_ACCESS_FS_IOCTL_DEV
#define LANDLOCK_ACCESS_FS_IOCTL_DEV (1ULL << 15)
#endif

namespace {

using Rights = quint64;

constexpr Rights kReadFile = LANDLOCK_ACCESS_FS_READ_FILE;
constexpr Rights kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr Rights kReadExecute = kRead | LANDLOCK_ACCESS_FS_EXECUTE;
// The rights that may be given on a file (the others only make sense on a folder).
constexpr Rights kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE
    | LANDLOCK_ACCESS_FS_TRUNCATE | LANDLOCK_ACCESS_FS_IOCTL_DEV;

int createRuleset(const landlock_ruleset_attr* attr, size_t size, quint32 flags)
{
    return int(syscall(__NR_landlock_create_ruleset, attr, size, flags));
}

int addRule(int ruleset, const landlock_path_beneath_attr* rule)
{
    return int(syscall(__NR_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, rule, 0));
}

// Every file right this kernel's Landlock knows: all of them are refused unless a rule gives them.
Rights handledRights(int abi)
{
    Rights rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1; // version 1: execute .. make symlink
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= LANDLOCK_ACCESS_FS_TRUNCATE;
    if (abi >= 5)
        rights |= LANDLOCK_ACCESS_FS_IOCTL_DEV;
    return rights;
}

// Gives `rights` (limited to what the kernel handles, and to file rights on a file) below
// `path`. A path that does not exist is skipped.
bool allow(int ruleset, const QString& path, Rights rights, Rights handled, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
    if (!QFileInfo(path).isDir())
        rights &= kFileRights;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = rights & handled;
    rule.parent_fd = fd;
    const bool ok = addRule(ruleset, &rule) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(saved)));
    return ok;
}

// The program as a path: found on PATH when it is a bare name.
QString programPath(const QString& program)
{
    if (program.contains(QLatin1Char('/')))
        return QFileInfo(program).absoluteFilePath();
    return QStandardPaths::findExecutable(program);
}

} // namespace

TexConfinement::~TexConfinement()
{
    if (m_ruleset >= 0)
        ::close(m_ruleset);
}

int TexConfinement::abi()
{
    const int version = createRuleset(nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? version : 0;
}

QStringList TexConfinement::readableFolders()
{
    // Programs and libraries, and the TeX installation with what it reads besides: its
    // configuration and generated files, and the fonts and Ghostscript files of dvisvgm.
    static const QStringList candidates{
        QStringLiteral("/usr/bin"),
        QStringLiteral("/usr/lib"),
        QStringLiteral("/usr/lib64"),
        QStringLiteral("/usr/libexec"),
        QStringLiteral("/usr/share/texlive"),
        QStringLiteral("/usr/share/texmf"),
        QStringLiteral("/usr/share/texmf-dist"),
        QStringLiteral("/usr/local/share/texmf"),
        QStringLiteral("/usr/local/texlive"),
        QStringLiteral("/opt/texlive"),
        QStringLiteral("/usr/share/ghostscript"),
        QStringLiteral("/usr/share/fonts"),
        QStringLiteral("/usr/share/color/icc"),
        QStringLiteral("/etc/texmf"),
        QStringLiteral("/etc/fonts"),
        QStringLiteral("/var/lib/texmf"),
        QStringLiteral("/var/lib/ghostscript"),
        QStringLiteral("/var/cache/fonts"),
        QStringLiteral("/etc/ld.so.cache"),
        QStringLiteral("/etc/papersize"),
    };
    QStringList present;
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path))
            present.append(path);
    }
    return present;
}

std::unique_ptr<TexConfinement> TexConfinement::make(const QString& workFolder, const QString& program,
                                                     QString* error)
{
    const int version = abi();
    if (version <= 0) {
        if (error)
            *error = QStringLiteral("this system cannot confine LaTeX to its work folder (the kernel offers no Landlock)");
        return nullptr;
    }
    const Rights handled = handledRights(version);
    landlock_ruleset_attr attr{};
    attr.handled_access_fs = handled;
    const int ruleset = createRuleset(&attr, sizeof attr, 0);
    if (ruleset < 0) {
        if (error)
            *error = QStringLiteral("cannot confine LaTeX: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    std::unique_ptr<TexConfinement> confinement(new TexConfinement(ruleset));
    QString failure = workFolder;
    // The work folder: everything. The system's folders: reading, and running what is there.
    bool ok = QFileInfo(workFolder).isDir() && allow(ruleset, workFolder, handled, handled, &failure);
    for (const QString& folder : readableFolders())
        ok = ok && allow(ruleset, folder, kReadExecute, handled, &failure);
    // The program itself, wherever it lies, and the null device its input comes from.
    const QString path = programPath(program);
    if (!path.isEmpty())
        ok = ok && allow(ruleset, path, kReadFile | LANDLOCK_ACCESS_FS_EXECUTE, handled, &failure);
    ok = ok && allow(ruleset, QStringLiteral("/dev/null"), kReadFile | LANDLOCK_ACCESS_FS_WRITE_FILE, handled, &failure);
    if (!ok) {
        if (error)
            *error = QStringLiteral("cannot confine LaTeX: %1").arg(failure);
        return nullptr;
    }
    return confinement;
}

bool TexConfinement::applyInChild() const noexcept
{
    if (m_ruleset < 0)
        return false;
    // Without this an unprivileged process may not take on rules; it also keeps set-user-id
    // programs from gaining rights.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return syscall(__NR_landlock_restrict_self, m_ruleset, 0) == 0;
}
