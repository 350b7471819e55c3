#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Text rules of export and import, free of files and widgets: the names of exported files, the
// body of an exported note, the rewriting of attachment and note links, and the names that
// imports and save dialogs end up with.

// Which extensions make an attachment link a picture ("!" in front of the link).
enum class ImageRule {
    SingleNote, // jpg jpeg png webp svg ico bmp gif tif tiff apng
    Batch,      // the same without svg and ico
};

// Whether the stored file name counts as a picture: its extension after the last "." (the whole
// name without one), compared without case.
[[nodiscard]] bool isImageName(const QString &name, ImageRule rule);

// `name` usable as one file name: every "/", "\" and control character becomes "-".
[[nodiscard]] QString sanitizedFileName(QString name);

// The file and folder name of an exported note: `title` + "-" + `id`, with every "/", "\" and
// control character turned into "-". Titles longer than 150 UTF-8 bytes are cut so the name stays
// a usable file name. An empty title stays empty ("-" + id).
[[nodiscard]] QString exportNoteName(const QString &title, const QString &id);

// The body of an exported note: the stored text cut at every blank line ("\n\n"), each block
// without its leading row-group prefix ("[1|2]") and followed by "\n\n".
// Other programs read the note's own forms the standard way: the rows of a table stand together
// under a header row and an alignment row, to-dos are "- [ ]" and "- [x]", and a code block's
// closing fence stands on a line of its own.
[[nodiscard]] QString exportBody(const QString &content);
// The same handed to `sink` in pieces of whole blocks (a few hundred K characters each), so that
// the body of a long note is never held whole. Links never cross a piece.
void writeExportBody(QStringView content, const std::function<void(const QString &piece)> &sink);

// `path` as the destination of a Markdown link that any CommonMark reader follows: as it stands
// when it holds nothing a reader would stop at, else between "<" and ">" (with "<", ">" and "\\"
// behind a backslash, line ends percent-encoded).
[[nodiscard]] QString markdownDestination(const QString &path);
// The path a Markdown link's destination (as written between its parentheses) names: "<…>" taken
// off with its escapes, a title after it left out, percent-encoding decoded.
[[nodiscard]] QString linkAddressPath(QStringView address);

// One attachment link of a body: `![alt]({FILE}/stored||size||url)`.
struct AttachmentLink
{
    qsizetype start = 0;
    qsizetype length = 0;
    QString alt;        // with its brackets, e.g. "[map]"
    QString storedName; // the stored file name, before any "||"
};
// The attachment links of `body`, in order, one per link (two links on one line are two links).
[[nodiscard]] QList<AttachmentLink> findAttachmentLinks(const QString &body);

// The attachment links of `body` rewritten to point at copies in `folder` (a path relative to the
// exported file, e.g. its own name). Only links whose stored name is a plain file name and for
// which `exists` holds are rewritten; their stored names are listed in `copies` (each once).
struct AttachmentRewrite
{
    QString body;
    QStringList copies;
};
[[nodiscard]] AttachmentRewrite rewriteAttachmentLinks(const QString &body, const QString &folder,
                                                       ImageRule rule,
                                                       const std::function<bool(const QString &storedName)> &exists);

// The note links of `body` ("[text](kavenda://id)") rewritten to "[text](target)", where
// `targetFor` gives the exported file of note `id` relative to the linking file; a link whose
// note has no exported file stays as it was. An empty text becomes `untitled`.
[[nodiscard]] QString rewriteNoteLinks(const QString &body, const QString &untitled,
                                       const std::function<std::optional<QString>(const QString &id)> &targetFor);

// The title of a note imported from the file `fileName`: the name up to its first ".".
[[nodiscard]] QString importTitle(const QString &fileName);

// The link rewriting of an import: every Markdown link in `text` whose target is `plainPath` or
// `encodedPath` (or ends in "/" + one of them when it is a path; "./" before a bare name), written
// as it stands, between "<" and ">" or percent-encoded, becomes a link to `target` ("{FILE}/reference"),
// "!" in front only for pictures, and ends its block ("\n\n" after it). Returns none when no link
// matched.
[[nodiscard]] std::optional<QString> rewriteImportedLinks(const QString &text, const QString &plainPath,
                                                          const QString &encodedPath, const QString &target);

// The chosen path of a save dialog with the extension the written bytes need: ".zip" appended
// unless the path ends in ".zip" (any case); for "png", ".png" unless it ends in ".png".
[[nodiscard]] QString withSavedExtension(const QString &path, const QString &extension);

// "2024-05-01-13-05-09": the default name of an image export at local time `msecs`.
[[nodiscard]] QString imageExportName(qint64 msecs);
