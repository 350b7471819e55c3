/*
 * Assembles the start-up messages from catalogue sentences. Small helpers turn paths into native
 * form and join sentences into paragraphs, and the public functions choose which sentences apply
 * to the given state. Nothing is shown or logged here: the caller gets a text, and for the data
 * folder and the load report an empty text means there is nothing to tell.
 */
#include "app/startup_messages.h"

#include "l10n/s.h"

#include <QDir>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Puts a blank line between the parts; a single part comes back unchanged.
QString paragraphs(const QStringList &parts)
{
    return parts.join(QStringLiteral("\n\n"));
}

// Any problem other than a symbolic link is worded as damage, so a new enum value would need its
// own case here.
QString locatorProblem(LocatorProblem problem, const QString &locator)
{
    return problem == LocatorProblem::SymbolicLink ? S::current().locatorSymlink(shown(locator))
                                                   : S::current().locatorDamaged(shown(locator));
}

} // namespace

QString locatorSetAsideText(LocatorProblem problem, const QString &locator, const QString &keptAs,
                            const QString &dataFolder)
{
    // The order tells a story: what was wrong, where the old file went, which folder is in use
    // now.
    return paragraphs({locatorProblem(problem, locator), S::current().keptAsideAs(shown(keptAs)),
                       S::current().usingDefaultFolder(shown(dataFolder))});
}

QString locatorUnusableText(LocatorProblem problem, const QString &locator)
{
    return locatorProblem(problem, locator);
}

QString locatorNotWritableText(const QString &locator)
{
    return S::current().locatorNotWritable(shown(locator));
}

// Gives the reason as a second paragraph where there is one to add. `createFailed` matters only
// for a missing folder; the other kinds ignore it.
QString dataFolderProblemText(const QString &path, const DataFolderState &state, bool createFailed)
{
    const S &s = S::current();
    switch (state.kind) {
    case DataFolderState::Kind::Usable:
        return QString();
    case DataFolderState::Kind::Missing:
        // After a failed attempt to create the folder, saying only that it is missing would not
        // help, so the text says that creating it failed.
        if (createFailed)
            return paragraphs({s.dataFolderNotWritable(shown(path)), s.folderNotCreated()});
        return s.dataFolderMissing(shown(path));
    case DataFolderState::Kind::NotAFolder:
        return paragraphs({s.dataFolderNotWritable(shown(path)), s.folderIsNotFolder()});
    case DataFolderState::Kind::NotWritable:
        // The detail, when there is one, follows the reason in brackets: with the detail
        // "read-only" the second paragraph ends in " (read-only)".
        return paragraphs({s.dataFolderNotWritable(shown(path)),
                           state.detail.isEmpty()
                               ? s.folderNotWritable()
                               : s.folderNotWritable() + QStringLiteral(" (") + state.detail + u')'});
    }
    return QString();
}

QString folderAlreadyOpenText(const QString &path)
{
    return S::current().folderAlreadyOpen(shown(path));
}

// Reports only when the index was rebuilt; any other finding in the report stays unmentioned. A
// damaged index that was set aside, with two notes left out, gives four paragraphs: the damage,
// the kept file, the count of listed notes and the count of those left out.
QString loadReportText(const NoteMachine::LoadReport &report, const QString &dataFolder,
                       qsizetype listedNotes)
{
    if (!report.wasRebuilt())
        return QString();
    using Problem = NoteMachine::LoadReport::IndexProblem;
    const S &s = S::current();
    // `indexFile` is taken relative to the data folder and joined with '/', which `shown` then
    // turns into the native separator.
    const QString index = shown(dataFolder + QLatin1Char('/') + report.indexFile);
    QStringList parts;
    switch (report.indexProblem) {
    case Problem::SymbolicLink:
        parts << s.indexSymlink(index);
        break;
    case Problem::Damaged:
        parts << s.indexDamaged(index);
        break;
    // An empty index is told as a missing one. `None` shares the text, so a rebuild without a
    // recorded problem still gets an opening paragraph.
    case Problem::Missing:
    case Problem::Empty:
    case Problem::None:
        parts << s.indexMissing(index);
        break;
    }
    if (!report.setAsidePath.isEmpty())
        parts << s.keptAsideAs(shown(report.setAsidePath));
    parts << s.treeRebuilt(listedNotes);
    if (!report.leftOut.isEmpty())
        parts << s.notesLeftOut(report.leftOut.size());
    return paragraphs(parts);
}
