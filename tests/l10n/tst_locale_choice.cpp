// Choosing the interface language: the stored setting or the platform locale,
// resolution to a supported locale, S::load and catalogue registration.

#include "l10n/app_localization_delegate.h"
#include "l10n/contact_settings.h"
#include "l10n/language_setting.h"
#include "l10n/locale_names.h"
#include "l10n/message_registry.h"
#include "l10n/s.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Makes LocaleId known to the meta-type system, through which QTest stores and fetches the
// LocaleId column of resolveSupportedLocale_data.
Q_DECLARE_METATYPE(LocaleId)

namespace {

// Means that the key is not written at all. An empty string is different: loadFromPreferences
// stores it as a value.
const QString kNoValue = QStringLiteral("<absent>");

} // namespace

// Follows a language choice from the preference store or platform locale through the requested
// locale and the resolved catalogue to the texts that S shows. The registry, the contact settings
// and the default QLocale are shared by the whole process, so tests start from the state that init
// restores.
class TestLocaleChoice : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row, so one row's
    // registrations and preferences do not reach the next.
    void init() {
        // initializeMessagesRegistersUnderMatchedNames compares the complete list of registered
        // names, which works only from an empty registry.
        MessageRegistry::instance().resetForTesting();
        ContactSettings::install(ContactSettings());
        QVERIFY(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        // The directory lives as long as the test object, so prefs.ini may still hold the keys of
        // the previous row. Rows with absent keys depend on this clearing.
        m_settings->clear();
    }

    void requestedLocaleFromSystem_data();
    void requestedLocaleFromSystem();
    void loadFromPreferences_data();
    void loadFromPreferences();
    void resolveSupportedLocale_data();
    void resolveSupportedLocale();
    void isSupported_data();
    void isSupported();
    void canonicalNames_data();
    void canonicalNames();
    void initializeMessagesRegistersUnderMatchedNames();
    void contactSettingsFromPreferences();
    void readsAnyPreferenceStore();

private:
    // Declared before m_settings and therefore destroyed after it: QSettings can still write its
    // file on destruction before the directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

void TestLocaleChoice::requestedLocaleFromSystem_data() {
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zh_HK") << "zh_HK" << "zh_TW";
    QTest::newRow("zh_TW") << "zh_TW" << "zh_TW";
    QTest::newRow("zh_CN") << "zh_CN" << "zh_CN";
    QTest::newRow("zh_SG") << "zh_SG" << "zh_CN";
    // Macau gets simplified Chinese although Hong Kong above gets traditional. Among the Chinese
    // rows only zh_HK and zh_TW lead to zh_TW.
    QTest::newRow("zh_MO") << "zh_MO" << "zh_CN";
    QTest::newRow("zh without region") << "zh" << "zh_CN";
    // English regions are not kept: en_GB asks for en_US, the same result as for languages without
    // a catalogue.
    QTest::newRow("en_GB") << "en_GB" << "en_US";
    QTest::newRow("ja_JP") << "ja_JP" << "en_US";
    QTest::newRow("fr_FR") << "fr_FR" << "en_US";
}

void TestLocaleChoice::requestedLocaleFromSystem() {
    QFETCH(QString, system);
    QFETCH(QString, expected);
    // A default LanguageSetting holds no stored choice, so the platform locale decides. The name
    // is still the requested one, en_US; it becomes the catalogue name "en" in
    // resolveSupportedLocale.
    QCOMPARE(requestedLocale(LanguageSetting(), QLocale(system)).name(), expected);
}

void TestLocaleChoice::loadFromPreferences_data() {
    QTest::addColumn<QString>("language"); // kNoValue: key absent
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("loaded");  // resolved locale that the interface shows
    QTest::addColumn<QString>("cancel");  // text of `cancel` afterwards
    // Equals the loaded name for Chinese, but English loads as "en" and reports "en_US".
    QTest::addColumn<QString>("lan");

    // Absent keys act like the stored value "system": this row and the "system zh_HK" row expect
    // the same result.
    QTest::newRow("absent keys follow system zh_HK") << kNoValue << kNoValue << "zh_HK" << "zh_TW" << "取消" << "zh_TW";
    QTest::newRow("system zh_SG") << "system" << "" << "zh_SG" << "zh_CN" << "取消" << "zh_CN";
    QTest::newRow("system zh_MO") << "system" << "" << "zh_MO" << "zh_CN" << "取消" << "zh_CN";
    QTest::newRow("system zh_HK") << "system" << "" << "zh_HK" << "zh_TW" << "取消" << "zh_TW";
    QTest::newRow("system de_DE") << "system" << "" << "de_DE" << "en" << "Cancel" << "en_US";
    QTest::newRow("stored zh/CN on English system") << "zh" << "CN" << "en_US" << "zh_CN" << "取消" << "zh_CN";
    QTest::newRow("stored zh/TW") << "zh" << "TW" << "en_US" << "zh_TW" << "取消" << "zh_TW";
    QTest::newRow("stored en/US on Chinese system") << "en" << "US" << "zh_CN" << "en" << "Cancel" << "en_US";
    // A stored zh/HK gives zh_CN while the platform locale zh_HK gives zh_TW, because the Hong
    // Kong mapping applies to the platform locale and not to a stored choice.
    QTest::newRow("stored zh/HK resolves to simplified") << "zh" << "HK" << "en_US" << "zh_CN" << "取消" << "zh_CN";
    QTest::newRow("stored zh without country") << "zh" << "" << "en_US" << "zh_CN" << "取消" << "zh_CN";
    // A stored language without a catalogue falls back to English, not to the Chinese platform
    // locale.
    QTest::newRow("stored fr/FR unsupported") << "fr" << "FR" << "zh_CN" << "en" << "Cancel" << "en_US";
    QTest::newRow("stored ja/JP unsupported") << "ja" << "JP" << "zh_TW" << "en" << "Cancel" << "en_US";
}

void TestLocaleChoice::loadFromPreferences() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(QString, system);
    QFETCH(QString, loaded);
    QFETCH(QString, cancel);
    QFETCH(QString, lan);
    if (language != kNoValue)
        m_settings->setValue(QStringLiteral("theme_language"), language);
    if (country != kNoValue)
        m_settings->setValue(QStringLiteral("theme_country"), country);
    m_settings->sync();

    const LocaleId shown = S::loadFromPreferences(*m_settings, QLocale(system));
    QCOMPARE(shown.name(), loaded);
    // The registry must be switched to the resolved name, not the requested one: stored en/US
    // leaves "en" here.
    QCOMPARE(MessageRegistry::instance().currentLocaleName(), loaded);
    // Both Chinese catalogues say 取消, so this check separates Chinese from English only. The lan
    // check below tells simplified from traditional.
    QCOMPARE(S::current().cancel(), cancel);
    QCOMPARE(S::current().lan(), lan);
    QCOMPARE(S::current().lan().toLower(), lan.toLower()); // the request language header
    // Dates formatted without an explicit locale follow the interface language.
    QCOMPARE(QLocale().name(), QLocale(loaded).name());
}

void TestLocaleChoice::resolveSupportedLocale_data() {
    QTest::addColumn<LocaleId>("requested");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("en_US") << LocaleId{"en", "US"} << "en";
    QTest::newRow("zh_CN") << LocaleId{"zh", "CN"} << "zh_CN";
    QTest::newRow("zh_TW") << LocaleId{"zh", "TW"} << "zh_TW";
    // The language matches but the region does not, so the language decides and gives zh_CN.
    QTest::newRow("zh_HK") << LocaleId{"zh", "HK"} << "zh_CN";
    QTest::newRow("fr_FR") << LocaleId{"fr", "FR"} << "en";
    // No catalogue has the language ja, so the region is tried next: TW leads to zh_TW. With fr/FR
    // neither part matches and the result is English.
    QTest::newRow("ja_TW by region") << LocaleId{"ja", "TW"} << "zh_TW";
}

void TestLocaleChoice::resolveSupportedLocale() {
    QFETCH(LocaleId, requested);
    QFETCH(QString, resolved);
    // The leading :: is needed because inside the class the plain name finds the test slot, which
    // takes no argument.
    QCOMPARE(::resolveSupportedLocale(requested).name(), resolved);
}

void TestLocaleChoice::isSupported_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("supported");
    // Support depends on the language here: zh_HK, en_GB and zh_SG count as supported although no
    // catalogue bears those names.
    QTest::newRow("zh_HK") << "zh_HK" << true;
    QTest::newRow("en_GB") << "en_GB" << true;
    QTest::newRow("zh_SG") << "zh_SG" << true;
    QTest::newRow("fr_FR") << "fr_FR" << false;
    QTest::newRow("ja_JP") << "ja_JP" << false;
}

void TestLocaleChoice::isSupported() {
    QFETCH(QString, locale);
    QFETCH(bool, supported);
    const AppLocalizationDelegate delegate;
    QCOMPARE(delegate.isSupported(QLocale(locale)), supported);
    // Splits the name for the LocaleId overload, for example "zh_HK" at 2 into "zh" and "HK". Rows
    // need an underscore: without one, sep is -1 and both parts would be the whole name.
    const qsizetype sep = locale.indexOf(u'_');
    QCOMPARE(delegate.isSupported(LocaleId{locale.left(sep), locale.mid(sep + 1)}), supported);
    QVERIFY(!delegate.shouldReload(delegate));
}

void TestLocaleChoice::canonicalNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("canonical");
    QTest::addColumn<QString>("language");
    QTest::newRow("zh-cn") << "zh-cn" << "zh_CN" << "zh";
    QTest::newRow("en_us") << "en_us" << "en_US" << "en";
    QTest::newRow("en") << "en" << "en" << "en";
    // The canonical name keeps the capitals of such a short name, while the language part is
    // lowered to "en".
    QTest::newRow("EN") << "EN" << "EN" << "en";
    // A two-letter tail is put in capitals, as in "zh-cn" to "zh_CN". Here the tail has one letter
    // and the name stays unchanged, yet the language part is still split off.
    QTest::newRow("short with separator") << "zh_T" << "zh_T" << "zh";
    QTest::newRow("three-letter language") << "haw_us" << "haw_US" << "haw";
    QTest::newRow("long tail keeps case") << "zh_Hant" << "zh_Hant" << "zh";
    QTest::newRow("no separator") << "english" << "english" << "english";
}

void TestLocaleChoice::canonicalNames() {
    QFETCH(QString, name);
    QFETCH(QString, canonical);
    QFETCH(QString, language);
    QCOMPARE(canonicalLocaleName(name), canonical);
    QCOMPARE(localeLanguagePart(name), language);
}

void TestLocaleChoice::initializeMessagesRegistersUnderMatchedNames() {
    MessageRegistry& registry = MessageRegistry::instance();
    // A refused name must also leave the registry uninitialized, which the next check confirms.
    QVERIFY(!initializeMessages(QStringLiteral("zh"))); // no catalogue is named "zh"
    QVERIFY(!registry.isInitialized());
    QVERIFY(initializeMessages(QStringLiteral("en_US")));
    // The name registered is that of the matched catalogue, "en", not the "en_US" passed in.
    QCOMPARE(registry.registeredNames(), QStringList{QStringLiteral("en")});
    // Asking again for a registered catalogue succeeds without a second entry: the list below has
    // "en" once.
    QVERIFY(initializeMessages(QStringLiteral("en")));
    QVERIFY(initializeMessages(QStringLiteral("zh-tw")));
    QCOMPARE(registry.registeredNames(), (QStringList{QStringLiteral("en"), QStringLiteral("zh_TW")}));

    // With only English registered, a Chinese current locale finds nothing and shows English.
    registry.setCurrentLocaleName(QStringLiteral("zh_CN"));
    // Setting the current name registers nothing. The registry holds en and zh_TW, and neither
    // answers for zh_CN.
    QCOMPARE(S().cancel(), QStringLiteral("Cancel"));
    // Loading registers the missing catalogue as well as selecting it, so the same lookup now
    // finds Chinese text.
    S::load(LocaleId{"zh", "CN"});
    QCOMPARE(S().cancel(), QStringLiteral("取消"));
}

void TestLocaleChoice::contactSettingsFromPreferences() {
    // With an empty store every field keeps its default.
    QCOMPARE(ContactSettings::fromPreferences(*m_settings), ContactSettings());
    m_settings->setValue(QStringLiteral("support_email"), QStringLiteral("care@example.net"));
    m_settings->setValue(QStringLiteral("help_url_guide"), QStringLiteral("  "));
    const ContactSettings read = ContactSettings::fromPreferences(*m_settings);
    QCOMPARE(read.supportEmail, QStringLiteral("care@example.net"));
    QCOMPARE(read.helpUrlGuide, ContactSettings().helpUrlGuide); // blank keeps the default

    // Loading the language also takes the contact keys from the same store, so the stored address
    // appears in the message text.
    S::loadFromPreferences(*m_settings, QLocale(QStringLiteral("en_US")));
    QVERIFY(S::current().contactUs().contains(u"care@example.net"));
}

void TestLocaleChoice::readsAnyPreferenceStore() {
    const QHash<QString, QString> stored{{"theme_language", "zh"}, {"theme_country", "TW"},
                                         {"support_email", "tw@example.net"}};
    // Captures the hash by reference, so the hash must outlive the reader.
    const PreferenceReader reader = [&stored](const QString& key) -> std::optional<QString> {
        // An absent key gives nullopt, not an empty string, so the caller can tell "not stored"
        // from "stored empty".
        if (!stored.contains(key))
            return std::nullopt;
        return stored.value(key);
    };
    QCOMPARE(LanguageSetting::fromPreferences(reader), (LanguageSetting{"zh", "TW"}));
    // The stored zh/TW wins over the English platform locale, as it does with QSettings.
    QCOMPARE(S::loadFromPreferences(reader, QLocale(QStringLiteral("en_US"))).name(), QStringLiteral("zh_TW"));
    QCOMPARE(S::current().lan(), QStringLiteral("zh_TW"));
    QVERIFY(S::current().aiTip4().contains(u"\ntw@example.net\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLocaleChoice)
#include "tst_locale_choice.moc"
