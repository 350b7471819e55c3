// The encrypted sync mode: the ciphers against their published test vectors, the conversion of a
// note's text to and from the wire, the marker of blocks that could not be decrypted, the sync
// key and the repair pass.

#include "cloud_fixture.h"

#include "cloud/block_diff.h"
#include "cloud/encrypt_data.h"
#include "cloud/sync_crypto.h"
#include "l10n/message_lookup.h"
#include "store/entity.h"

namespace {

// Checks the encrypted sync code from the cipher primitives up to whole notes. The first tests
// compare AES-CTR, MD5 and HMAC-SHA1 with published vectors, then test text encryption for round
// trips and refusals. The later ones build a CryptoFixture, whose store holds the profile flags
// and the sync key, and pass blocks through SyncCrypto in both directions. A block that can't be
// decrypted keeps its cipher text behind a marker, and the repair pass later uses that to recover
// the text. Tests with a fixture must call start() before they touch the store.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// A store with a signed-in profile in the encrypted mode and the sync key of `password`.
struct CryptoFixture : CloudFixture
{
    // Returns false when the base fixture can't be set up, so callers wrap it in QVERIFY before
    // using `m`. An empty password leaves the encrypted mode switched on with no key set, the
    // state syncKey() begins from.
    bool start(const QString &password = QStringLiteral("secret1"))
    {
        if (!setUp())
            return false;
        m->userInfo.insert(QStringLiteral("cloud"), true);
        m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), true);
        if (!password.isEmpty())
            SyncCrypto::setMd5key(*m, password);
        return true;
    }
};

// Pulls the "content" text out of each item in order, so that index i in a test is block i of the
// note.
QStringList sentContents(const OrderedJson &contents)
{
    QStringList out;
    for (const OrderedJson &item : contents)
        out << QString::fromStdString(item["content"].get<std::string>());
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row and reads it with QFETCH.
class TestCloudCrypto : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Moves the standard paths to test locations, so that a run doesn't touch the user's own
        // files.
        QStandardPaths::setTestModeEnabled(true);
        // The marker text comes from the message catalogues, so a fixed interface language keeps
        // the expected texts the same on every machine.
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
    }

    // NIST SP 800-38A, F.5.5 (CTR-AES256.Encrypt): four blocks from the given counter.
    void aesCtrNistVector()
    {
        const QByteArray key = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        // The counter ends in ff, so stepping to the second block has to carry: ...feff becomes
        // ...ff00. A counter that raised the last byte alone would go wrong from the second block
        // on.
        const QByteArray counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
        const QByteArray plain = hex("6bc1bee22e409f96e93d7e117393172a"
                                     "ae2d8a571e03ac9c9eb76fac45af8e51"
                                     "30c81c46a35ce411e5fbc1191a0a52ef"
                                     "f69f2445df4f9b17ad2b417be66c3710");
        const QByteArray cipher = hex("601ec313775789a5b7a7f504bbf3d228"
                                      "f443e3ca4d62b59aca84e990cacaf5c5"
                                      "2b0930daa23de94ce87017ba2d84988d"
                                      "dfc9c58db67aada613c2dd08457941a6");
        // A refusal turns into an empty array through value_or, so it shows up as a failed
        // comparison instead of an access to an empty result.
        QCOMPARE(EncryptData::aesCtr(key, counter, plain).value_or(QByteArray()).toHex(), cipher.toHex());
        // CTR mode XORs the data with a key stream, so the same call on the cipher text must give
        // back the plain text.
        QCOMPARE(EncryptData::aesCtr(key, counter, cipher).value_or(QByteArray()).toHex(), plain.toHex());
        // AES-256 needs exactly 32 key bytes and a 16-byte counter; one byte less of either must
        // be refused, not padded.
        QVERIFY(!EncryptData::aesCtr(key.left(31), counter, plain));
        QVERIFY(!EncryptData::aesCtr(key, counter.left(15), plain));
    }

    void md5Rfc1321_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("a") << "a" << "0cc175b9c0f1b6a831c399e269772661";
        QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("message digest") << "message digest" << "f96b697d7cb7938d525a2f31aaf161d0";
        QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
        // At 80 bytes this is the one row longer than MD5's 64-byte block, so it exercises the
        // carrying of state between blocks.
        QTest::newRow("digits") << "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                << "57edf4a22be3c955ac49da2e2107b67a";
    }
    void md5Rfc1321()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(EncryptData::generateMD5(text), digest);
        // The free function and the EncryptData one must agree, so both are held to the same
        // digest.
        QCOMPARE(generateMD5(text), digest);
    }

    void hmacSha1Rfc2202_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("mac");
        QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                           << QByteArray("b617318655057264e28bc0b6fb378c8ef146be00");
        QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                           << QByteArray("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
        QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                           << QByteArray("125d7342b9ac11cd91a39af48aa17b4f63f175d3");
        // HMAC first hashes a key longer than SHA-1's 64-byte block; the 80-byte key takes that
        // path, which the shorter keys above don't.
        QTest::newRow("6, key longer than a block") << QByteArray(80, '\xaa')
                                                    << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                                    << QByteArray("aa4ae5e15272d00e95705637ce8a3b55ed402112");
    }
    void hmacSha1Rfc2202()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, mac);
        QCOMPARE(EncryptData::hmacSha1(key, data).toHex(), mac);
        // The form signature takes texts (their UTF-8): only the ASCII rows say the same bytes.
        auto ascii = [](const QByteArray &b) { return std::all_of(b.begin(), b.end(), [](char c) { return uchar(c) < 0x80; }); };
        // Rows 1 and 2 get here; the 0xaa keys are skipped, since as text each such byte would
        // become two in UTF-8. Mind the argument order: getSignature takes the data first,
        // hmacSha1 the key first. The signature is Base64 of the raw MAC, hence the step back from
        // hex.
        if (ascii(key) && ascii(data))
            QCOMPARE(EncryptData::getSignature(QString::fromLatin1(data), QString::fromLatin1(key)).toLatin1(),
                 QByteArray::fromHex(mac).toBase64());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one char") << "a";
        // The lengths from 15 to 33 sit on both sides of the 16-byte block edges, where padding
        // mistakes show.
        QTest::newRow("15 bytes") << QString(15, QLatin1Char('x'));
        QTest::newRow("16 bytes") << QString(16, QLatin1Char('x'));
        QTest::newRow("17 bytes") << QString(17, QLatin1Char('x'));
        QTest::newRow("31 bytes") << QString(31, QLatin1Char('x'));
        QTest::newRow("32 bytes") << QString(32, QLatin1Char('x'));
        QTest::newRow("33 bytes") << QString(33, QLatin1Char('x'));
        // Eleven characters but 33 bytes in UTF-8, so the cipher text must have 48 bytes; counting
        // characters would give 16.
        QTest::newRow("CJK") << QStringLiteral("中文笔记：加密同步测试");
        // These characters lie outside the 16-bit range and are surrogate pairs in a QString, so
        // the conversion to UTF-8 and back must keep each pair together.
        QTest::newRow("emoji") << QStringLiteral("notes 😀👍🏽 and 🇯🇵");
        QTest::newRow("line breaks") << QStringLiteral("# title\n- item\n  ```\ncode\n```");
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        const QString key = EncryptData::generateMD5(QStringLiteral("secret1"));
        const QString cipher = EncryptData::encryptAES(text, key);
        // Padded to whole blocks: 16n bytes get a block of padding more.
        const qsizetype bytes = text.toUtf8().size();
        // The integer division gives the padded size: 15 bytes make (0 + 1) * 16 = 16, 16 bytes
        // make 32, and 33 bytes make 48.
        QCOMPARE(QByteArray::fromBase64(cipher.toLatin1()).size(), (bytes / 16 + 1) * 16);
        QVERIFY(!cipher.contains(text));
        QCOMPARE(EncryptData::decryptAES(cipher, key).value_or(QStringLiteral("<failed>")), text);
        // The same text gives the same cipher text on every device.
        QCOMPARE(EncryptData::encryptAES(text, key), cipher);
    }

    void decryptFailures_data()
    {
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("key");
        const QString right = EncryptData::generateMD5(QStringLiteral("secret1"));
        const QString wrong = EncryptData::generateMD5(QStringLiteral("secret2"));
        const QString cipher = EncryptData::encryptAES(QStringLiteral("a note's text"), right);
        QTest::newRow("wrong key") << cipher << wrong;
        QTest::newRow("not Base64") << QStringLiteral("not base64 at all!") << right;
        QTest::newRow("empty") << QString() << right;
        // Valid Base64, but it decodes to 8 bytes, which is not a whole number of 16-byte blocks.
        QTest::newRow("half a block") << QString::fromLatin1(QByteArray(8, 'a').toBase64()) << right;
        // All five letters belong to the Base64 alphabet, so the alphabet alone can't tell this
        // text from cipher text.
        QTest::newRow("plain text") << QStringLiteral("hello") << right;
        // The cipher text is good here; the key is at fault, with 3 characters where an MD5 digest
        // in hex has 32.
        QTest::newRow("short key") << cipher << QStringLiteral("abc");
    }
    void decryptFailures()
    {
        QFETCH(QString, cipher);
        QFETCH(QString, key);
        QString error;
        // Each failure must give both an empty result and a reason in `error`, including the row
        // with no cipher text at all.
        QVERIFY(!EncryptData::decryptAES(cipher, key, &error));
        QVERIFY(!error.isEmpty());
    }

    // A wrong key must never pass for the right one: over many texts none decrypts.
    void wrongKeyNeverAccepted()
    {
        const QString right = EncryptData::generateMD5(QStringLiteral("secret1"));
        const QString wrong = EncryptData::generateMD5(QStringLiteral("secret2"));
        int accepted = 0;
        // One text is not enough to show this: a check of the padding alone can pass by chance,
        // for PKCS#7 in roughly 1 of 256 tries, or about 8 of these 2000.
        for (int i = 0; i < 2000; ++i) {
            const QString cipher = EncryptData::encryptAES(QStringLiteral("block %1 of a note").arg(i), right);
            accepted += EncryptData::decryptAES(cipher, wrong).has_value() ? 1 : 0;
        }
        QCOMPARE(accepted, 0);
    }

    void convertContent()
    {
        CryptoFixture f;
        QVERIFY(f.start());
        Entity note(f.m->version);
        // The limit is inclusive: a block of exactly kMaxBlockLength is encrypted, and one
        // character more brings the notice instead.
        const QString atLimit(SyncCrypto::kMaxBlockLength, QLatin1Char('a'));
        const QString overLimit(SyncCrypto::kMaxBlockLength + 1, QLatin1Char('b'));
        // Blocks are separated by "\n\n", so the four line breaks after "first" enclose an empty
        // block. The four blocks are "first", the empty one, atLimit and overLimit.
        note.content = QStringLiteral("first\n\n\n\n") + atLimit + QStringLiteral("\n\n") + overLimit;
        const QStringList sent = sentContents(SyncCrypto::convertContent(*f.m, note));
        QCOMPARE(sent.size(), 4);
        QCOMPARE(EncryptData::decryptAES(sent.at(0), f.m->md5key).value_or(QString()), QStringLiteral("first"));
        // An empty block travels as this placeholder, not as cipher text, and so keeps its
        // position among the others.
        QCOMPARE(sent.at(1), QStringLiteral("{{SPACE}}"));
        QCOMPARE(EncryptData::decryptAES(sent.at(2), f.m->md5key).value_or(QString()), atLimit);
        QCOMPARE(sent.at(3), SyncCrypto::tooLongNotice(overLimit));
        // Together with the next check this pins the excerpt in the notice to exactly the first
        // 100 characters.
        QVERIFY(sent.at(3).contains(overLimit.left(100)));
        QVERIFY(!sent.at(3).contains(overLimit.left(101)));
        // The note keeps its long block.
        QCOMPARE(splitBlocks(*note.content).at(3), overLimit);

        // Received back: the notice never replaces the longer local block.
        const QStringList back = SyncCrypto::convertBlocks(*f.m, sent, splitBlocks(*note.content));
        // Blocks are matched with the local ones: the notice at index 3 gives way to the local
        // text, and the placeholder at index 1 becomes an empty block again, which restores the
        // four line breaks.
        QCOMPARE(joinBlocks(back), *note.content);

        // In the general mode the text goes as it is.
        f.m->userInfo.insert(QStringLiteral("cloudSyncEncryptEnabled"), false);
        // The key is still set here, so it is the profile flag, read at each call, that decides
        // whether text is encrypted.
        QCOMPARE(sentContents(SyncCrypto::convertContent(*f.m, note)).first(), QStringLiteral("first"));
        // A note whose text is not loaded sends nothing.
        note.content.reset();
        // Content that is not loaded differs from empty content: it yields no blocks at all, so
        // nothing is sent that could stand for an emptied note.
        QVERIFY(SyncCrypto::convertContent(*f.m, note).empty());
        QCOMPARE(SyncCrypto::secretSummary(*f.m, QStringLiteral("sum")), QStringLiteral("sum"));
    }

    void wrongKeyGivesMarker()
    {
        CryptoFixture f;
        // The store's key comes from another password than the cipher text below, as on a device
        // where the wrong one was entered.
        QVERIFY(f.start(QStringLiteral("secret2")));
        const QString cipher = EncryptData::encryptAES(QStringLiteral("private"),
                                                       EncryptData::generateMD5(QStringLiteral("secret1")));
        SyncCrypto::DecodeReport report;
        const QString received = SyncCrypto::convertToSting(*f.m, cipher, &report);
        // The cipher text is kept whole behind the marker; without it the block could not be
        // repaired once the right key is set.
        QCOMPARE(received, SyncCrypto::marker(*f.m) + cipher);
        QVERIFY(report.failed);
        // The placeholder and an empty text both decode to an empty block and are not treated as
        // failed decryptions.
        QCOMPARE(SyncCrypto::convertToSting(*f.m, QStringLiteral("{{SPACE}}")), QString());
        QCOMPARE(SyncCrypto::convertToSting(*f.m, QString()), QString());
        // Sent again, the block goes back as the cipher text alone, not encrypted twice.
        QCOMPARE(SyncCrypto::encodeBlock(*f.m, received), cipher);
        QCOMPARE(SyncCrypto::encodeBlock(*f.m, QString()), QStringLiteral("{{SPACE}}"));
    }

    // A block marked while another interface language was in force is recognised too.
    void markerInEveryLanguage_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::newRow("en") << "en";
        QTest::newRow("zh_CN") << "zh_CN";
        QTest::newRow("zh_TW") << "zh_TW";
    }
    void markerInEveryLanguage()
    {
        QFETCH(QString, catalogue);
        CryptoFixture f;
        QVERIFY(f.start());
        const MessageLookup *lookup = findExactCatalogue(catalogue);
        QVERIFY(lookup);
        const QString marker = lookup->message(u"secretTip1").value_or(QString());
        // With an empty marker the checks below would be run on bare cipher text and prove nothing
        // about this language.
        QVERIFY(!marker.isEmpty());
        const QString cipher = EncryptData::encryptAES(QStringLiteral("x"), f.m->md5key);
        // The interface is in English throughout, so the zh_CN and zh_TW rows show that the marker
        // is not compared with the current language alone.
        QVERIFY(SyncCrypto::hasMarker(*f.m, marker + cipher));
        QCOMPARE(SyncCrypto::encodeBlock(*f.m, marker + cipher), cipher);
    }

    void syncKey()
    {
        CryptoFixture f;
        QVERIFY(f.start(QString()));
        // With no key set no password may verify, not even the empty one.
        QVERIFY(!SyncCrypto::verifyMd5key(*f.m, QString()));
        QVERIFY(!SyncCrypto::verifyMd5key(*f.m, QStringLiteral("secret1")));
        // The profile flag is already on, so the mode alone doesn't count as open; a key is needed
        // too.
        QVERIFY(!SyncCrypto::isEncryptOpen(*f.m));
        SyncCrypto::setMd5key(*f.m, QStringLiteral("secret1"));
        QCOMPARE(f.m->md5key, EncryptData::generateMD5(QStringLiteral("secret1")));
        QVERIFY(SyncCrypto::verifyMd5key(*f.m, QStringLiteral("secret1")));
        QVERIFY(!SyncCrypto::verifyMd5key(*f.m, QStringLiteral("secret2")));
        QVERIFY(SyncCrypto::isEncryptOpen(*f.m));
        // The key lives in the credential store, never in the index or the preferences.
        f.m->flushPendingSaves();
        // The flush comes first because a save still waiting would not be in the files yet, and
        // the search would miss a key about to be written.
        QVERIFY(f.filesHolding(f.m->md5key).isEmpty());
        QCOMPARE(f.credentials->read(NoteMachine::syncKeyCredentialName(f.m->indexFileName())), f.m->md5key);
        // A new password keeps the old key as the previous one until the service is re-encrypted.
        const QString first = f.m->md5key;
        SyncCrypto::setMd5key(*f.m, QStringLiteral("secret2"));
        QCOMPARE(SyncCrypto::previousKey(*f.m), first);
        SyncCrypto::clearMd5key(*f.m);
        QVERIFY(f.m->md5key.isEmpty());
        QVERIFY(SyncCrypto::previousKey(*f.m).isEmpty());
        // Clearing must remove the previous key as well as the current one, so that no entry stays
        // behind in the credential store.
        QCOMPARE(f.credentials->size(), 0);
        QVERIFY(!SyncCrypto::isEncryptOpen(*f.m));
    }

    // Text still encrypted under the key before a password change is read with it.
    void previousKeyStillReads()
    {
        CryptoFixture f;
        QVERIFY(f.start(QStringLiteral("secret1")));
        // Encrypted before the key changes below, while md5key still belongs to "secret1".
        const QString cipher = EncryptData::encryptAES(QStringLiteral("old"), f.m->md5key);
        SyncCrypto::setMd5key(*f.m, QStringLiteral("secret2"));
        SyncCrypto::DecodeReport report;
        QCOMPARE(SyncCrypto::convertToSting(*f.m, cipher, &report), QStringLiteral("old"));
        // The report tells this case apart from a failure: the text was readable, but under the
        // old key.
        QVERIFY(report.usedPreviousKey);
        QVERIFY(!report.failed);
    }

    void repairPass()
    {
        CryptoFixture f;
        // The store starts under a wrong password because the notes have to be saved in their
        // marked state before the right one is set.
        QVERIFY(f.start(QStringLiteral("wrong-pw")));
        // Starts from an empty store, so the count returned by the repair pass covers just the
        // three notes made below.
        f.m->clearAll();
        const QString right = EncryptData::generateMD5(QStringLiteral("secret1"));
        const QString marker = SyncCrypto::marker(*f.m);
        const QString marked = marker + EncryptData::encryptAES(QStringLiteral("recovered"), right);
        const QString otherMarked = findExactCatalogue(u"zh_CN")->message(u"secretTip1").value_or(QString())
                                    + EncryptData::encryptAES(QStringLiteral("恢复"), right);
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            f.m->addEntity(-1);
            // Adding a note makes it the current one, so its id has to be taken before the next
            // round replaces it.
            ids << f.m->curEntityId;
        }
        auto setText = [&](const QString &id, const QString &text) {
            Entity::Update u;
            u.content = text;
            // A fixed early time serves as a tell-tale: if the pass saved the untouched note with
            // a fresh time, the check for 1000 below would fail.
            u.updateTime = 1000;
            f.m->getEntityDetailById(id)->update(u);
            QVERIFY(f.m->getEntityDetailById(id)->save());
        };
        setText(ids.at(0), QStringLiteral("plain\n\n") + marked);
        setText(ids.at(1), QStringLiteral("untouched"));
        setText(ids.at(2), otherMarked + QStringLiteral("\n\nx"));
        SyncCrypto::setMd5key(*f.m, QStringLiteral("secret1"));
        // Returns the number of notes repaired, not of blocks: the first and third note count, the
        // second has no marker. Blocks beside a marked one must come through unchanged.
        QCOMPARE(SyncCrypto::checkAllNoteDecrypt(*f.m), 2);
        QCOMPARE(*f.m->getEntityDetailById(ids.at(0))->content, QStringLiteral("plain\n\nrecovered"));
        QCOMPARE(*f.m->getEntityDetailById(ids.at(2))->content, QStringLiteral("恢复\n\nx"));
        // The note without marked blocks was not saved again.
        QCOMPARE(f.m->getEntityDetailById(ids.at(1))->updateTime, 1000);
        QVERIFY(f.m->changeCurRefresh);
    }
};

// Supplies main() and runs the slots. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(TestCloudCrypto)
#include "tst_cloud_crypto.moc"
