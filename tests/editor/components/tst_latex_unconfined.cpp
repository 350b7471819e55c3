#include "editor/components/latex_renderer.h"
#include "editor/components/tex_confinement.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {

// Makes this process a system without Landlock: the call that creates its rules fails as on a
// kernel that lacks it (seccomp; this test's process only, and for good).
bool withoutLandlock()
{
#if defined(__x86_64__)
    constexpr quint32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_landlock_create_ruleset, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

} // namespace

// Where the system cannot confine the TeX programs, formulas are not rendered at all: the
// renderer says why and never starts a program.
class TestLatexUnconfined : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!withoutLandlock())
            QSKIP("this system cannot take the filter that stands in for a kernel without Landlock");
        QCOMPARE(TexConfinement::abi(), 0);
    }

    void refusesToRenderUnconfined()
    {
        QTemporaryDir root;
        const QString ran = root.filePath("ran");
        const QString script = root.filePath("latex");
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexec latex \"$@\"\n").arg(ran).toUtf8());
            file.close();
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
        LatexRenderer::Options options{root.filePath("cache")};
        options.latexProgram = script;
        LatexRenderer renderer(options);
        std::optional<LatexRenderResult> got;
        renderer.render("x^2", nullptr, [&](const LatexRenderResult& r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 30000);
        QVERIFY(!got->ok);
        QVERIFY2(got->error.contains("cannot confine LaTeX"), qPrintable(got->error));
        QVERIFY(!QFile::exists(ran));
        QVERIFY(!renderer.cached("x^2"));
    }
};

QTEST_MAIN(TestLatexUnconfined)
#include "tst_latex_unconfined.moc"
