#pragma once

#include "cloud/api_client.h"
#include "cloud/cloud_addresses.h"
#include "store/note_services.h"

#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The lower-case hexadecimal MD5 digest of the UTF-8 bytes of `text`: the form in which a login
// password leaves the device.
[[nodiscard]] QString generateMD5(const QString &text);

// How a request carries an account: "email" when it holds "@", else "mobile"; the other empty.
[[nodiscard]] OrderedJson accountFields(const QString &account, const char *mobileKey = "mobile",
                                        const char *emailKey = "email");

// The cloud service as the note store sees it, and the account calls of the signed-in user.
//
// It owns the store's one HTTP client (ApiClient). Every call answers a result map
// {"status": "OK" | "ERROR", "msg", ...} through its handler, never an exception; the handler runs
// later than the call, on the UI thread. The profile lives in NoteMachine::userInfo; the login
// token in the credential store only (and in memory while signed in). Passwords arrive here as
// digests (generateMD5) and are neither logged nor stored.
class CloudApi final : public CloudService
{
public:
    using Done = std::function<void(const QVariantMap &result)>;

    struct Options
    {
        ApiClient::Options http;
    };

    explicit CloudApi(Options options = {});
    ~CloudApi() override;

    // ---- CloudService ----
    void initHttp(NoteMachine &notes) override;
    void analysis(NoteMachine &notes) override;
    QVariantMap verifyCloud(NoteMachine &notes) override;

    // ---- client and settings ----
    [[nodiscard]] ApiClient &client() { return *m_client; }
    [[nodiscard]] const CloudAddresses &addresses() const { return m_addresses; }
    // Stores new service addresses and applies them to the client and the store.
    void setAddresses(NoteMachine &notes, const CloudAddresses &addresses);
    // Shows a named route (the login page after an expired login); set by the application.
    std::function<bool(const QString &route)> navigator;

    // ---- the reply rules ----
    // {"status": "ERROR", "msg": the reply's message}. When the service says the login is missing
    // or expired, first signs out locally and opens "/login". Only the service's own words count:
    // a request refused here for want of a token (in whatever interface language) signs nobody out.
    QVariantMap handleLoginError(NoteMachine &notes, const ApiReply &reply);
    // An account is known (the profile's "phone").
    [[nodiscard]] static bool isLogin(const NoteMachine &notes);
    [[nodiscard]] static QString getToken(const NoteMachine &notes);
    // Stores the token in the credential store (empty: removes it) and in the profile.
    static void setToken(NoteMachine &notes, const QString &token);

    // ---- account calls ----
    void getVerifyCodeApi(NoteMachine &notes, const QString &account, Done done);
    void loginApi(NoteMachine &notes, const QString &account, const QString &code, Done done);
    void passwordLoginApi(NoteMachine &notes, const QString &account, const QString &passwordDigest, Done done);
    // {"status": "OK", "cloud", "hasPassword"} once the profile (and a new avatar picture) is in.
    void getUserInfoApi(NoteMachine &notes, Done done);
    struct ProfileChange
    {
        std::optional<QString> newName;
        std::optional<bool> openSync;
        std::optional<bool> cloudSyncEncryptEnabled;
        std::optional<QString> avatar;
    };
    void modifyUserInfoApi(NoteMachine &notes, const ProfileChange &change, Done done);
    void modifyLogeInfoApi(NoteMachine &notes, const QString &account, const QString &code,
                           const std::optional<QString> &newPhone,
                           const std::optional<QString> &passwordDigest, Done done);
    void logoutApi(NoteMachine &notes, Done done);
    // Signs out: tells the server unless `isLocal`, forgets the token, name, id, avatar and cloud
    // flag (the account stays known), the current note and the sync key; with `isNeedClean` also
    // starts removing the account's local notes. `done` runs when it has finished locally.
    void logout(NoteMachine &notes, bool isLocal, bool isNeedClean, std::function<void()> done = {});
    void deleteUserApi(NoteMachine &notes, Done done);
    // Uploads the attachment `name` (in the data folder's "file" folder) to object storage under
    // "<user id>/<name>": {"status": "OK", "ossPath": its address on the file host}, or an error
    // (the pre-flight check's message, or "File upload failed").
    void upLoadFileToOss(NoteMachine &notes, const QString &name, Done done);
    // Hands the store over to the signed-in account (see the sign-in sequence).
    static void userChange(NoteMachine &notes, bool isDefault);

    // When the last sign-in of this run succeeded (ms since the epoch), 0 before one.
    qint64 signInTime = 0;

private:
    // Both sign-ins: a reply without a token is an error and stores nothing.
    void signIn(NoteMachine &notes, const QString &path, OrderedJson body, const QString &account, Done done);

    Options m_options;
    CloudAddresses m_addresses;
    std::unique_ptr<QObject> m_context; // owns the clients and guards late callbacks
    ApiClient *m_client = nullptr;
    QNetworkAccessManager *m_reportNetwork = nullptr;
};
