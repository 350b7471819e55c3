/*
 * Carries out the account, profile and upload requests of the cloud service and keeps the
 * signed-in user's state in NoteMachine::userInfo. initHttp() must run first, since it loads the
 * addresses and configures the client. JSON requests go through ApiClient, while the usage report
 * and the form upload use a network manager of their own. Replies are checked field by field
 * before state changes, and results reach the caller as status maps through a Done callback.
 * Callbacks that touch the notes hold them by QPointer, because a reply can arrive after the
 * NoteMachine is gone.
 */
#include "cloud/cloud_api.h"
#include "store/status_reply.h"

#include "cloud/encrypt_data.h"

#include "cloud/cloud_log.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/credential_store.h"
#include "store/device.h"
#include "store/note_machine.h"
#include "store/path_guard.h"
#include "store/preference_store.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <QUrlQuery>
#include <QDateTime>
#include <QFile>
#include <QHttpMultiPart>
#include <QMessageAuthenticationCode>

namespace {

const QString kTokenCredential = QStringLiteral("user_token");
// The service's own text for a sign-in or save that gave nothing usable.
const QString kRetryLater = QStringLiteral("请求出错，请稍后重试");

using StatusReply::error;
using StatusReply::ok;

QString invalidReply()
{
    return S::currentOrEnglish().loginTip7() + QStringLiteral(": invalid reply");
}

// Returns nullopt when the reply breaks the expected shape, which callers treat as an invalid
// reply. A missing or null field is accepted as an empty string only if `nullable` is set; a value
// of another type, such as a number, is refused either way.
std::optional<QString> stringField(const OrderedJson &data, const char *key, bool nullable)
{
    if (!data.is_object())
        return std::nullopt;
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return nullable ? std::optional<QString>(QString()) : std::nullopt;
    if (!it->is_string())
        return std::nullopt;
    return fromStd(it->get<std::string>());
}

// Follows the rules of stringField(); a nullable field that is missing or null reads as false.
std::optional<bool> boolField(const OrderedJson &data, const char *key, bool nullable)
{
    if (!data.is_object())
        return std::nullopt;
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return nullable ? std::optional<bool>(false) : std::nullopt;
    if (!it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

// An unset value becomes JSON null, which stays distinct from a set but empty string.
OrderedJson optionalText(const std::optional<QString> &value)
{
    return value ? OrderedJson(toStd(*value)) : OrderedJson();
}

OrderedJson optionalBool(const std::optional<bool> &value)
{
    return value ? OrderedJson(*value) : OrderedJson();
}

// Matches by substring, so a phrase still counts when the service wraps it in longer text. The
// comparison is case-sensitive.
bool loginExpired(const QString &message)
{
    static const char16_t *const phrases[] = {u"请先登录", u"登录过期", u"Login expired", u"Please login first"};
    for (const char16_t *phrase : phrases) {
        if (message.contains(QString::fromUtf16(phrase)))
            return true;
    }
    return false;
}

} // namespace

QString generateMD5(const QString &text)
{
    return EncryptData::generateMD5(text);
}

OrderedJson accountFields(const QString &account, const char *mobileKey, const char *emailKey)
{
    OrderedJson fields = OrderedJson::object();
    const bool email = account.contains(QLatin1Char('@'));
    fields[mobileKey] = email ? std::string() : toStd(account);
    fields[emailKey] = email ? toStd(account) : std::string();
    return fields;
}

// m_context is the parent of the network objects and the receiver of the upload callbacks and
// deferred answers. Destroying it with the CloudApi drops those connections and timers, so they
// cannot fire into a deleted object.
CloudApi::CloudApi(Options options)
    : m_options(options)
    , m_context(std::make_unique<QObject>())
{
    m_client = new ApiClient(m_context.get());
    m_notifier = new SyncNotifier;
    m_notifier->setParent(m_context.get());
    m_reportNetwork = new QNetworkAccessManager(m_context.get());
}

CloudApi::~CloudApi() = default;

void CloudApi::initHttp(NoteMachine &notes)
{
    m_addresses = CloudAddresses::read(notes.preferences());
    notes.siteUrl = m_addresses.site;
    notes.fileHostUrl = m_addresses.fileHostRoot();
    QPointer<NoteMachine> machine(&notes);
    ApiClient::Sources sources;
    // Read through a function instead of being copied, so a token set by a later sign-in or
    // cleared by a logout is picked up without configuring the client again. Once the notes are
    // gone it yields an empty token.
    sources.token = [machine] { return machine ? getToken(*machine) : QString(); };
    sources.language = [] { return S::currentOrEnglish().lan(); };
    sources.requestError = [] { return S::currentOrEnglish().loginTip7(); };
    sources.loginFirst = [] { return S::currentOrEnglish().loginTip6(); };
    m_client->configure(m_addresses.apiRoot(), m_options.http, std::move(sources));
}

// The write must come first, because initHttp() reads the addresses back from the preferences. The
// values in effect are therefore the trimmed ones that the next start will load too.
void CloudApi::setAddresses(NoteMachine &notes, const CloudAddresses &addresses)
{
    addresses.write(notes.preferences());
    initHttp(notes);
}

// Sends one GET and ignores its outcome: the reply only deletes itself when finished. Nothing is
// sent without a site address or when the URL is not allowed.
void CloudApi::analysis(NoteMachine &notes)
{
    if (m_addresses.site.isEmpty())
        return;
    QUrl url(m_addresses.site + QStringLiteral("/analysis"));
    if (!isAllowedServiceUrl(url))
        return;
    const QString type = Device::info().value(QStringLiteral("type")).toString();
    // A device type other than "Pad" and "Phone", including a missing one, is reported as "pc".
    const QString device = type == QLatin1String("Pad") ? QStringLiteral("pad")
                           : type == QLatin1String("Phone") ? QStringLiteral("phone")
                                                            : QStringLiteral("pc");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("isLogin"), isLogin(notes) ? QStringLiteral("true") : QStringLiteral("false"));
    query.addQueryItem(QStringLiteral("device"), device);
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("windows"));
    query.addQueryItem(QStringLiteral("version"), notes.version);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setTransferTimeout(m_options.http.receiveTimeoutMs);
    QNetworkReply *reply = m_reportNetwork->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

// Checks local state only and sends nothing. The order decides which message the user sees first:
// not signed in, then cloud sync off, then encryption switched on without a key in md5key. Callers
// test the "status" entry for "OK".
QVariantMap CloudApi::verifyCloud(NoteMachine &notes)
{
    const S &s = S::currentOrEnglish();
    const QVariantMap &info = notes.userInfo;
    if (getToken(notes).isEmpty())
        return error(s.loginTip6());
    if (!info.value(QStringLiteral("cloud")).toBool())
        return error(s.cloudTips2());
    if (info.value(QStringLiteral("cloudSyncEncryptEnabled")).toBool() && notes.md5key.isEmpty())
        return error(s.secretTip());
    return ok({{QStringLiteral("msg"), s.verificationPassed()}});
}

// Turns a failed reply into an error map and, as a side effect, ends the session when the message
// says that the login has expired. A reply marked as refused never does so, whatever its text.
QVariantMap CloudApi::handleLoginError(NoteMachine &notes, const ApiReply &reply)
{
    const QString &message = reply.message;
    if (!reply.refused && loginExpired(message)) {
        // Local only, because the service no longer accepts this login, and without cleaning, so
        // cleanAllData() is not scheduled.
        logout(notes, true, false);
        if (navigator)
            navigator(QStringLiteral("/login"));
    }
    return error(message);
}

// "phone" holds the account name used at sign-in, which may also be an e-mail address; see
// signIn().
bool CloudApi::isLogin(const NoteMachine &notes)
{
    return !notes.userInfo.value(QStringLiteral("phone")).toString().isEmpty();
}

QString CloudApi::getToken(const NoteMachine &notes)
{
    return notes.userInfo.value(QStringLiteral("token")).toString();
}

// The token lives in two places: the credential store, and userInfo, from which getToken() reads
// it. The userInfo copy is set without waiting for the store, so requests can use the token at
// once and a refusal by the store is only logged. An empty token removes the stored one.
void CloudApi::setToken(NoteMachine &notes, const QString &token)
{
    if (token.isEmpty()) {
        notes.credentials().remove(kTokenCredential);
    } else {
        notes.credentials().store(kTokenCredential, token, [](bool stored) {
            if (!stored)
                qCWarning(lcCloud) << "the credential store did not take the login token; it is kept for this run only";
        });
    }
    notes.userInfo.insert(QStringLiteral("token"), token);
}

void CloudApi::getVerifyCodeApi(NoteMachine &, const QString &account, Done done)
{
    const bool email = account.contains(QLatin1Char('@'));
    m_client->post(QStringLiteral("/no-auth/captcha/get"), accountFields(account), [email, done](const ApiReply &reply) {
        if (!reply.ok) {
            done(error(reply.message));
            return;
        }
        const S &s = S::currentOrEnglish();
        done(ok({{QStringLiteral("msg"), email ? s.sendTip1() : s.sendTip()}}));
    });
}

// The common part of both login methods: posts the body, checks the reply and only then changes
// the user state. Each failure path returns before setToken(), so a failed sign-in leaves the
// previous state as it was.
void CloudApi::signIn(NoteMachine &notes, const QString &path, OrderedJson body, const QString &account, Done done)
{
    QPointer<NoteMachine> machine(&notes);
    m_client->post(path, body, [this, machine, account, done](const ApiReply &reply) {
        if (!reply.ok) {
            done(error(reply.message));
            return;
        }
        const std::optional<QString> token = stringField(reply.data, "token", false);
        const std::optional<QString> userId = stringField(reply.data, "userId", false);
        if (!token || !userId) {
            done(error(invalidReply()));
            return;
        }
        // A sign-in without a token would leave the user signed in to nothing.
        if (token->isEmpty()) {
            done(error(kRetryLater));
            return;
        }
        // Without the notes there is nowhere to put the token, so the sign-in counts as failed
        // although the service accepted it.
        if (!machine) {
            done(error(invalidReply()));
            return;
        }
        setToken(*machine, *token);
        // Another account, or the same one anew: the first synchronisation compares every note.
        lastSyncTime = 0;
        m_savedAtSync.reset();
        machine->userInfo.insert(QStringLiteral("phone"), account);
        machine->userInfo.insert(QStringLiteral("id"), *userId);
        signInTime = Clock::now();
        // Called last so that the map handed over already holds the token, account and id.
        machine->setUserInfo(machine->userInfo);
        done(ok());
    });
}

void CloudApi::loginApi(NoteMachine &notes, const QString &account, const QString &code, Done done)
{
    OrderedJson body = accountFields(account);
    body["captcha"] = toStd(code);
    signIn(notes, QStringLiteral("/no-auth/login/captcha"), std::move(body), account, std::move(done));
}

// The value is sent as given, so the caller must pass the digest and not the typed password.
void CloudApi::passwordLoginApi(NoteMachine &notes, const QString &account, const QString &passwordDigest, Done done)
{
    OrderedJson body = accountFields(account);
    body["password"] = toStd(passwordDigest);
    signIn(notes, QStringLiteral("/no-auth/login/passwd"), std::move(body), account, std::move(done));
}

// Refreshes the profile in userInfo, then settles the avatar, which may need a download. `done` is
// called once, after the avatar is settled, so on the download path it comes later than the
// profile reply.
void CloudApi::getUserInfoApi(NoteMachine &notes, Done done)
{
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/user/info"), OrderedJson(), [this, machine, done](const ApiReply &reply) {
        if (!machine) {
            done(error(reply.message));
            return;
        }
        if (!reply.ok) {
            done(handleLoginError(*machine, reply));
            return;
        }
        const std::optional<QString> name = stringField(reply.data, "name", false);
        const std::optional<bool> openSync = boolField(reply.data, "openSync", false);
        const std::optional<QString> avatar = stringField(reply.data, "avatar", true);
        const std::optional<bool> hasPassword = boolField(reply.data, "hasPassword", true);
        const std::optional<bool> encrypt = boolField(reply.data, "cloudSyncEncryptEnabled", true);
        // The five fields are checked together before the first insert, so a malformed reply
        // changes nothing.
        if (!name || !openSync || !avatar || !hasPassword || !encrypt) {
            done(error(invalidReply()));
            return;
        }
        m_profileAt.start();
        QVariantMap &info = machine->userInfo;
        // A copy taken before the inserts below; finish() compares against it to find out whether
        // anything changed.
        const QVariantMap before = info;
        info.insert(QStringLiteral("name"), *name);
        info.insert(QStringLiteral("hasPassword"), *hasPassword);
        info.insert(QStringLiteral("cloudSyncEncryptEnabled"), *encrypt);
        info.insert(QStringLiteral("cloud"), *openSync);
        const QVariantMap result = ok({{QStringLiteral("cloud"), *openSync}, {QStringLiteral("hasPassword"), *hasPassword}});
        // Stored and told only when something changed: the profile is read again before
        // synchronisations, and an unchanged one must not rebuild every view.
        auto finish = [machine, done, result, before] {
            if (machine && machine->userInfo != before) {
                machine->setUserInfo(machine->userInfo);
                machine->refresh();
            }
            done(result);
        };

        // The avatar picture is kept in the attachment folder under its last path segment.
        const QString remote = *avatar;
        const QString current = info.value(QStringLiteral("avatar")).toString();
        if (remote.isEmpty()) {
            finish();
            return;
        }
        const QString last = remote.section(QLatin1Char('/'), -1);
        // `current` is empty, a web address or a local path. A web address is fetched only if it
        // differs from the new one; a local file is fetched again when its name does not end with
        // the new last segment or the file has disappeared.
        bool download = false;
        if (current.isEmpty())
            download = true;
        else if (current.startsWith(QLatin1String("http")))
            download = current != remote;
        else
            download = !current.endsWith(last) || !QFileInfo::exists(current);
        if (!download) {
            finish();
            return;
        }
        const QUrl url(remote);
        // The last segment comes from the service and is joined to a local folder, so it must be a
        // plain file name. If it is not, if the URL is not allowed or if there is no local folder,
        // the remote address itself is kept as the avatar.
        if (!isSafeFileName(last) || !isAllowedServiceUrl(url) || machine->localPath.isEmpty()) {
            info.insert(QStringLiteral("avatar"), remote);
            finish();
            return;
        }
        const QString target = machine->localPath + QStringLiteral("/file/") + last;
        machine->downloads().download(url, target, [machine, remote, target, finish](bool downloaded) {
            // After a failed download the remote address is stored. The next profile read then
            // finds it equal to the service's value and does not try again until that address
            // changes.
            if (machine)
                machine->userInfo.insert(QStringLiteral("avatar"), downloaded ? target : remote);
            finish();
        });
    });
}

// Sends all four fields, with null for those the caller left unset. userInfo is updated only after
// the service has accepted the change, so a failure leaves the local profile as it was.
void CloudApi::modifyUserInfoApi(NoteMachine &notes, const ProfileChange &change, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["name"] = optionalText(change.newName);
    body["openSync"] = optionalBool(change.openSync);
    body["cloudSyncEncryptEnabled"] = optionalBool(change.cloudSyncEncryptEnabled);
    body["avatar"] = optionalText(change.avatar);
    const bool nothing = !change.newName && !change.openSync && !change.cloudSyncEncryptEnabled && !change.avatar;
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/user/info/save"), body, [this, machine, change, nothing, done](const ApiReply &reply) {
        if (!machine) {
            done(error(reply.message));
            return;
        }
        if (!reply.ok) {
            done(handleLoginError(*machine, reply));
            return;
        }
        // An empty change is still posted, but its success is answered with an error since there
        // is nothing to apply.
        if (nothing) {
            done(error(kRetryLater));
            return;
        }
        QVariantMap &info = machine->userInfo;
        if (change.newName)
            info.insert(QStringLiteral("name"), *change.newName);
        if (change.openSync)
            info.insert(QStringLiteral("cloud"), *change.openSync);
        if (change.cloudSyncEncryptEnabled)
            info.insert(QStringLiteral("cloudSyncEncryptEnabled"), *change.cloudSyncEncryptEnabled);
        if (change.avatar)
            info.insert(QStringLiteral("avatar"), *change.avatar);
        machine->setUserInfo(info);
        machine->refresh();
        done(ok());
    });
}

void CloudApi::modifyLogeInfoApi(NoteMachine &notes, const QString &account, const QString &code,
                                 const std::optional<QString> &newPhone,
                                 const std::optional<QString> &passwordDigest, Done done)
{
    OrderedJson body = accountFields(account);
    // Without a new account both new fields are sent as empty strings, whereas a missing password
    // digest is sent as null.
    const OrderedJson newFields = accountFields(newPhone.value_or(QString()), "newMobile", "newEmail");
    body["newMobile"] = newFields["newMobile"];
    body["newEmail"] = newFields["newEmail"];
    body["password"] = optionalText(passwordDigest);
    body["captcha"] = toStd(code);
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/user/changeInfo"), body, [this, machine, done](const ApiReply &reply) {
        if (!machine) {
            done(error(reply.message));
            return;
        }
        if (!reply.ok) {
            done(handleLoginError(*machine, reply));
            return;
        }
        machine->userInfo.insert(QStringLiteral("hasPassword"), true);
        machine->setUserInfo(machine->userInfo);
        machine->refresh();
        done(ok());
    });
}

// Tells the service only and leaves the local user state alone; logout() does the clearing.
void CloudApi::logoutApi(NoteMachine &notes, Done done)
{
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/user/quit"), OrderedJson(), [machine, done](const ApiReply &reply) {
        if (!reply.ok) {
            done(error(reply.message));
            return;
        }
        if (machine)
            machine->refresh();
        done(ok());
    });
}

void CloudApi::logout(NoteMachine &notes, bool isLocal, bool isNeedClean, std::function<void()> done)
{
    QPointer<NoteMachine> machine(&notes);
    // The local half of the sign-out, used directly or after the service has answered. `done` runs
    // even if the notes are gone by then.
    auto local = [machine, isNeedClean, done] {
        if (machine) {
            QVariantMap &info = machine->userInfo;
            static const char *const cleared[] = {"name", "token", "id", "avatar"};
            for (const char *key : cleared)
                info.insert(QString::fromLatin1(key), QString());
            info.insert(QStringLiteral("cloud"), false);
            machine->setUserInfo(info);
            setToken(*machine, QString());
            machine->curEntityId.clear();
            machine->curEntity.reset();
            if (isNeedClean)
                QTimer::singleShot(0, machine.data(), [machine] {
                    if (machine)
                        machine->cleanAllData();
                });
            machine->clearMd5key();
            // The storage key pair belongs to the account that signed out.
            machine->accessKeyId.clear();
            machine->accessKeySecret.clear();
            machine->save();
            machine->refresh();
        }
        if (done)
            done();
    };
    if (isLocal) {
        local();
        return;
    }
    // The service's answer is ignored, so signing out also works offline.
    logoutApi(notes, [local](const QVariantMap &) { local(); });
}

// Deletes the account at the service only. On success the local user state is unchanged, and
// clearing it is up to the caller.
void CloudApi::deleteUserApi(NoteMachine &notes, Done done)
{
    OrderedJson body = OrderedJson::object();
    body["uid"] = toStd(notes.userInfo.value(QStringLiteral("id")).toString());
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/user/delete"), body, [this, machine, done](const ApiReply &reply) {
        if (!reply.ok) {
            done(machine ? handleLoginError(*machine, reply) : error(reply.message));
            return;
        }
        done(ok());
    });
}

// Does nothing without an account. With `isDefault` the order matters: the notes are saved to the
// account's own index file before clearAll() empties them, and the emptied state is then written
// to db.json. Swapping the first two steps would overwrite the account's file with nothing.
// Without `isDefault` the notes are cleared and not saved here.
void CloudApi::userChange(NoteMachine &notes, bool isDefault)
{
    const QString phone = notes.userInfo.value(QStringLiteral("phone")).toString();
    if (phone.isEmpty())
        return;
    if (isDefault)
        notes.save(NoteMachine::accountIndexFileName(phone));
    notes.clearAll();
    if (isDefault)
        notes.save(QStringLiteral("db.json"));
}

void CloudApi::upLoadFileToOss(NoteMachine &notes, const QString &name, Done done)
{
    const QVariantMap check = verifyCloud(notes);
    if (check.value(QStringLiteral("status")).toString() != QLatin1String("OK")) {
        // Answered from the event loop, so that `done` is not called before this function has
        // returned, just as with a real upload.
        QTimer::singleShot(0, m_context.get(), [done, check] { done(check); });
        return;
    }
    const QString userId = notes.userInfo.value(QStringLiteral("id")).toString();
    // Both values become path segments: the name is joined to the local attachment folder, and
    // together they form the object key "userId/name". A separator in either would point
    // elsewhere.
    if (!isSafeFileName(name) || !isSafeFileName(userId)) {
        const QString failed = S::currentOrEnglish().fileUploadFailed();
        QTimer::singleShot(0, m_context.get(), [done, failed] { done(error(failed)); });
        return;
    }
    // The test for a dot is needed because section() returns the whole text when the separator is
    // absent: "a.b.png" gives "png", but "readme" would give "readme" instead of an empty
    // extension.
    const QString extension = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : QString();
    const QString key = userId + QLatin1Char('/') + name;
    uploadObject(notes, notes.localPath + QStringLiteral("/file/") + name, key, extension, {}, std::move(done));
}

// Fetches the key pair and passes it on in the result map without storing it; uploadObject()
// stores it in the notes.
void CloudApi::getOssKey(NoteMachine &notes, Done done)
{
    QPointer<NoteMachine> machine(&notes);
    m_client->post(QStringLiteral("/resource/oss/apply"), OrderedJson(), [this, machine, done](const ApiReply &reply) {
        if (!machine)
            return done(error(reply.message));
        if (!reply.ok)
            return done(handleLoginError(*machine, reply));
        const std::optional<QString> id = stringField(reply.data, "accessKeyId", false);
        const std::optional<QString> secret = stringField(reply.data, "accessKeySecret", false);
        if (!id || id->isEmpty() || !secret)
            return done(error(QStringLiteral("获取accessKeySecret失败")));
        done(ok({{QStringLiteral("accessKeyId"), *id}, {QStringLiteral("accessKeySecret"), *secret}}));
    });
}

// Compares in lower case, so "PNG" gives "image/png"; an extension outside the list, such as
// "pdf", or an empty one gives the form-data type.
QString CloudApi::contentTypeFor(const QString &extension)
{
    static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif"),
                                    QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")};
    const QString lower = extension.toLower();
    return images.contains(lower) ? QStringLiteral("image/") + lower : QStringLiteral("multipart/form-data");
}

// The upload policy: uploads until 1 January 2120, 12:00 UTC, of up to 1 GiB, sent exactly so.
const char CloudApi::kUploadPolicy[] =
    "{\"expiration\": \"2120-01-01T12:00:00.000Z\",\"conditions\": [[\"content-length-range\", 0, 1073741824]]}";

// Works in two stages: obtain a key pair if the notes hold none, then run the `upload` step, which
// signs the policy and posts the file as a form. `progress` may be empty; otherwise it receives
// fractions from 0 to 1.
void CloudApi::uploadObject(NoteMachine &notes, const QString &localPath, const QString &key, const QString &extension,
                            std::function<void(double)> progress, Done done)
{
    const QString failed = S::currentOrEnglish().fileUploadFailed();
    const QUrl endpoint(m_addresses.storageRoot());
    if (!isAllowedServiceUrl(endpoint)) {
        QTimer::singleShot(0, m_context.get(), [done, failed] { done(error(failed)); });
        return;
    }
    QPointer<NoteMachine> machine(&notes);
    auto upload = [this, machine, localPath, key, extension, endpoint, failed, progress, done] {
        if (!machine)
            return done(error(failed));
        auto file = std::make_unique<QFile>(localPath);
        if (!file->open(QIODevice::ReadOnly))
            return done(error(failed));
        // The signature is computed over this Base64 text, and the same text is sent as the policy
        // field. Encoding it differently in one of the two places would make the signature
        // invalid.
        const QByteArray policy64 = QByteArray(kUploadPolicy).toBase64();
        const QByteArray signature = EncryptData::getSignature(QString::fromLatin1(policy64), machine->accessKeySecret).toLatin1();
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        auto field = [form](const QByteArray &fieldName, const QByteArray &value) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader, QByteArray("form-data; name=\"") + fieldName + '"');
            part.setBody(value);
            form->append(part);
        };
        const QByteArray type = contentTypeFor(extension).toLatin1();
        field("key", key.toUtf8());
        field("success_action_status", "200");
        field("OSSAccessKeyId", machine->accessKeyId.toUtf8());
        field("policy", policy64);
        field("Signature", signature);
        field("Content-Type", type);
        QHttpPart filePart;
        filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"file\"; filename=\"") + key.section(QLatin1Char('/'), -1).toUtf8() + '"');
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, type);
        // setBodyDevice() does not take ownership and the file is read while the request is
        // running, so it has to outlive this function. It is handed to the form, the form to the
        // reply, and deleting the reply frees all three.
        filePart.setBodyDevice(file.get());
        file.release()->setParent(form);
        // Object storage of this kind expects the file as the last field of the form and ignores
        // what follows it, so new fields belong above.
        form->append(filePart);
        QNetworkRequest request(endpoint);
        request.setTransferTimeout(m_options.http.receiveTimeoutMs);
        QNetworkReply *reply = m_reportNetwork->post(request, form);
        form->setParent(reply);
        if (progress) {
            QObject::connect(reply, &QNetworkReply::uploadProgress, m_context.get(), [progress](qint64 sent, qint64 total) {
                // Qt reports a total of -1 when the size is unknown, and it can also report 0;
                // both are skipped, which avoids a division by zero. Rounding down to two decimals
                // turns 2 of 3 bytes into 0.66, so 1.0 appears only when everything has been sent.
                if (total > 0)
                    progress(std::floor(double(sent) / double(total) * 100.0) / 100.0);
            });
        }
        // Fixed when the upload starts, so a change of the address settings while it runs does not
        // alter the reported address.
        const QString address = m_addresses.fileHostRoot() + QLatin1Char('/') + key;
        QObject::connect(reply, &QNetworkReply::finished, m_context.get(), [reply, address, failed, done] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The status is 0 when no HTTP answer arrived, so that case fails as well.
            if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
                qCWarning(lcCloud) << "upload failed:" << status << reply->errorString();
                done(error(failed));
                return;
            }
            done(ok({{QStringLiteral("ossPath"), address}}));
        });
    };
    // A key pair fetched earlier is reused. The upload still starts from the event loop, so `done`
    // is not called before this function returns on this path either.
    if (!notes.accessKeyId.isEmpty()) {
        QTimer::singleShot(0, m_context.get(), upload);
        return;
    }
    getOssKey(notes, [machine, upload, failed, done](const QVariantMap &result) {
        if (!machine || result.value(QStringLiteral("status")).toString() != QLatin1String("OK"))
            return done(error(failed));
        // Both halves must be stored before upload() runs, because it reads them from the notes to
        // sign and fill the form.
        machine->accessKeyId = result.value(QStringLiteral("accessKeyId")).toString();
        machine->accessKeySecret = result.value(QStringLiteral("accessKeySecret")).toString();
        upload();
    });
}

#include "moc_cloud_api.cpp"
