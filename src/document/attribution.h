#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QUrl>

// An attribution laid over a range of text (bold, a link, ...) or used as a paragraph block type.
// A small value: a `NamedAttribution` is its id alone, a `LinkAttribution` has the id "link" and
// an address, kept as the text it was given (it is parsed only where the link is opened, so a
// stored address comes back exactly as written). Copies compare and hash by value;
// `NamedAttribution` and `LinkAttribution` only construct, so slicing them into an
// `Attribution` loses nothing.
class Attribution {
public:
    // An empty named attribution; only useful as a placeholder.
    Attribution() = default;

    const QString& id() const { return m_id; }
    bool isLink() const { return m_isLink; }
    // The address of a link as its text; empty for a named attribution.
    const QString& address() const { return m_address; }
    // The address parsed (tolerantly), for opening the link; empty for a named attribution.
    QUrl url() const { return m_isLink ? QUrl(m_address, QUrl::TolerantMode) : QUrl(); }

    // Whether the two may form one span: equality for both kinds.
    bool canMergeWith(const Attribution& other) const { return *this == other; }

    // "[NamedAttribution]: id" or "[LinkAttribution]: address".
    QString toString() const;

    friend bool operator==(const Attribution& a, const Attribution& b)
    {
        return a.m_isLink == b.m_isLink && a.m_id == b.m_id && (!a.m_isLink || a.m_address == b.m_address);
    }
    friend bool operator!=(const Attribution& a, const Attribution& b) { return !(a == b); }

protected:
    Attribution(QString id, bool isLink, QString address)
        : m_id(std::move(id)), m_isLink(isLink), m_address(std::move(address))
    {
    }

private:
    QString m_id;
    bool m_isLink = false;
    QString m_address;
};

size_t qHash(const Attribution& attribution, size_t seed = 0) noexcept;

// An attribution identified by its id alone ("bold", "header1", ...).
class NamedAttribution : public Attribution {
public:
    explicit NamedAttribution(const QString& id) : Attribution(id, false, QString()) {}
};

// A hyperlink: a web address or a note link ("kavenda://" + note id). Its id is "link".
class LinkAttribution : public Attribution {
public:
    // The address exactly as given.
    explicit LinkAttribution(const QString& address) : Attribution(QStringLiteral("link"), true, address) {}
    // The address in its fully encoded text form.
    explicit LinkAttribution(const QUrl& url)
        : Attribution(QStringLiteral("link"), true, url.toString(QUrl::FullyEncoded))
    {
    }
};

// The attribution ids in use: inline styles and paragraph block types.
namespace Attributions {
inline const QString boldId = QStringLiteral("bold");
inline const QString italicsId = QStringLiteral("italics");
inline const QString underlineId = QStringLiteral("underline");
inline const QString strikethroughId = QStringLiteral("strikethrough");
inline const QString codeId = QStringLiteral("code");
inline const QString labelId = QStringLiteral("label");
inline const QString ttId = QStringLiteral("tt");
inline const QString linkId = QStringLiteral("link");
inline const QString blockquoteId = QStringLiteral("blockquote");

inline NamedAttribution bold() { return NamedAttribution(boldId); }
inline NamedAttribution italics() { return NamedAttribution(italicsId); }
inline NamedAttribution underline() { return NamedAttribution(underlineId); }
inline NamedAttribution strikethrough() { return NamedAttribution(strikethroughId); }
inline NamedAttribution code() { return NamedAttribution(codeId); }
inline NamedAttribution label() { return NamedAttribution(labelId); }
inline NamedAttribution tt() { return NamedAttribution(ttId); }
inline NamedAttribution blockquote() { return NamedAttribution(blockquoteId); }
// "header1" .. "header6"; level outside 1..6 is clamped.
NamedAttribution header(int level);
} // namespace Attributions

Q_DECLARE_METATYPE(Attribution)
