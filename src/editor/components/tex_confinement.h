#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Confines a child process (the TeX programs that render formulas) with the kernel's Landlock
// rules: it may read the TeX installation and the system's programs and libraries, and read and
// write one work folder; every other file of the machine (the user's home, /etc, /tmp) cannot
// be opened, whatever the program is told to do. Needs no privilege and no user namespace.
//
// make() prepares the rules in the parent; applyInChild() puts them on the child between fork and
// exec. Where the kernel offers no Landlock, make() says so and nothing should run.
class TexConfinement
{
public:
    ~TexConfinement();
    TexConfinement(const TexConfinement&) = delete;
    TexConfinement& operator=(const TexConfinement&) = delete;

    // The Landlock version this kernel offers; 0 when none (not built in, turned off, or the
    // call refused).
    [[nodiscard]] static int abi();

    // The rules for `program` (a name on PATH or a path) working in `workFolder`: null, with the
    // reason in `error`, when they cannot be made.
    [[nodiscard]] static std::unique_ptr<TexConfinement> make(const QString& workFolder, const QString& program,
                                                              QString* error = nullptr);

    // The folders below which the programs may read (those that exist on this system).
    [[nodiscard]] static QStringList readableFolders();

    // Puts the rules on the calling process, for good. Only async-signal-safe calls: meant for
    // the child between fork and exec. False when the kernel refused.
    [[nodiscard]] bool applyInChild() const noexcept;

private:
    explicit TexConfinement(int ruleset) : m_ruleset(ruleset) {}
    int m_ruleset = -1;
};
