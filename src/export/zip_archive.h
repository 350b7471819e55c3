#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

// The entries of an export archive, gathered before the archive is written: folders, texts and
// files that are read from where they lie (attachments in the data folder) only when the archive
// is written. Texts are appended to one spool file (plain writes, no syncing: the spool is thrown
// away with the work folder), so memory does not grow with the number of notes; they are kept
// there deflated.
//
// Entry names are relative, with "/" and no leading folder; a name with an empty, "." or ".."
// segment, a backslash or a NUL is refused. A later entry of the same name replaces the earlier
// one, as a second write of the same file would.
class ArchiveContent
{
public:
    // A text deflated for the archive ahead of writing it (raw deflate at the usual level, with
    // the text's size and CRC-32): the archive copies it as it is. Made anywhere, also on several
    // threads at once, so the archive's single writer only copies bytes.
    struct DeflatedText
    {
        QByteArray data;
        qint64 size = 0;
        quint32 crc = 0;
    };
    [[nodiscard]] static DeflatedText deflated(const QByteArray &bytes);

    // The same for a text given piece by piece (as UTF-8), so that a long text is never held
    // whole: only its deflated bytes grow.
    class TextDeflater
    {
    public:
        TextDeflater();
        ~TextDeflater();
        TextDeflater(const TextDeflater &) = delete;
        TextDeflater &operator=(const TextDeflater &) = delete;
        void add(QStringView text);
        [[nodiscard]] DeflatedText finish();

    private:
        void deflateBytes(const QByteArray &bytes, int flush);
        struct Stream;
        std::unique_ptr<Stream> m_stream;
        DeflatedText m_text;
    };

    // `spoolPath`: where texts are kept until the archive is written (made on the first text).
    explicit ArchiveContent(QString spoolPath);
    ~ArchiveContent();
    ArchiveContent(ArchiveContent &&) noexcept;
    ArchiveContent &operator=(ArchiveContent &&) noexcept;

    // Each returns empty on success, else the reason.
    // The folder `relative` and every folder above it.
    [[nodiscard]] QString addFolder(const QString &relative);
    [[nodiscard]] QString addText(const QString &relative, const QByteArray &bytes);
    [[nodiscard]] QString addText(const QString &relative, const DeflatedText &text);
    [[nodiscard]] QString addFile(const QString &relative, const QString &sourcePath);

    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] bool contains(const QString &relative) const { return m_entries.contains(relative); }
    // Flushes and closes the spool; no more entries after this. Empty on success, else the reason.
    [[nodiscard]] QString finish();

    // Writes the ZIP file `zipPath` (replaced when present): entries in name order, UTF-8 names,
    // a "name/" entry for every folder, files deflated, every entry with the time this content
    // was begun. libzip writes to a temporary file beside `zipPath` and renames it at the end, so
    // a failed or cancelled run never leaves half an archive under `zipPath`. `progress` gets the
    // share done (0..1), or -1 when it is only asked whether to go on; false cancels. Call
    // finish() first. Empty on success, else the reason.
    [[nodiscard]] QString writeZip(const QString &zipPath, const std::function<bool(double)> &progress = {}) const;

private:
    struct Entry
    {
        enum class Kind { folder, text, file } kind = Kind::folder;
        qint64 offset = 0;
        qint64 size = 0;        // of the text
        qint64 storedSize = 0;  // of its deflated bytes in the spool
        quint32 crc = 0;
        QString source;
    };

    QString m_spoolPath;
    std::unique_ptr<QFile> m_spool;
    qint64 m_spoolSize = 0;
    qint64 m_time = 0;
    QMap<QString, Entry> m_entries;
};
