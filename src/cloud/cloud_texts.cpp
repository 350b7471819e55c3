/*
 * Holds fixed texts in three languages and hands out the one that fits the interface. Each
 * function passes its three versions to pick(), which asks the catalogue for the language on every
 * call, so nothing is cached and a change of language shows the next time a text is fetched. Texts
 * with numbers are filled in after the choice, through the markers in the chosen version.
 */
#include "cloud/cloud_texts.h"

#include "l10n/s.h"

namespace {
// English, simplified and traditional Chinese, chosen by the catalogue's `lan` text.
QString pick(const char16_t *en, const char16_t *zhCN, const char16_t *zhTW)
{
    // Compared with the exact codes: any other value, including a further language of the
    // catalogue, gets English.
    const QString lan = S::currentOrEnglish().lan();
    if (lan == QLatin1String("zh_CN"))
        return QString::fromUtf16(zhCN);
    if (lan == QLatin1String("zh_TW"))
        return QString::fromUtf16(zhTW);
    return QString::fromUtf16(en);
}
} // namespace

namespace CloudTexts {
QString notConfigured()
{
    // The order is English, simplified, traditional. All three parameters have the same type, so
    // swapped texts would still compile.
    return pick(u"No cloud service is configured. Set its address first.", u"尚未配置云服务，请先设置其地址。",
                u"尚未設定雲服務，請先設定其位址。");
}
QString service() { return pick(u"Cloud service", u"云服务", u"雲服務"); }
QString siteAddress() { return pick(u"Site address", u"站点地址", u"網站位址"); }
QString apiAddress() { return pick(u"API address", u"接口地址", u"介面位址"); }
QString storageAddress() { return pick(u"Object storage address", u"对象存储地址", u"物件儲存位址"); }
QString fileHostAddress() { return pick(u"File host address", u"文件服务地址", u"檔案服務位址"); }
QString serviceDomain() { return pick(u"Service domain", u"服务域名", u"服務網域"); }
QString derivedHint()
{
    return pick(u"Empty: taken from the site address", u"留空：由站点地址得出", u"留空：由網站位址得出");
}
QString insecureAddress()
{
    return pick(u"Use an https address (plain http only for this computer)", u"请使用 https 地址（仅本机可用 http）",
                u"請使用 https 位址（僅本機可用 http）");
}
QString notSet() { return pick(u"Not set", u"未设置", u"未設定"); }
QString encryptedSyncUnavailable()
{
    return pick(u"Encrypted sync is not available in this version; notes were not sent",
                u"此版本不支持加密同步，笔记未发送", u"此版本不支援加密同步，筆記未傳送");
}
QString syncProgress(int done, int total)
{
    // arg() fills the lowest-numbered marker left, so done goes to %1 and total to %2 wherever a
    // translation places them. Every version needs both markers.
    return pick(u"Syncing notes %1 / %2", u"正在同步笔记 %1 / %2", u"正在同步筆記 %1 / %2")
        .arg(done)
        .arg(total);
}
QString syncPasswordDiffers()
{
    // Adjacent literals are joined as they stand, so the space that ends the first piece is needed
    // between "was" and "uploaded".
    return pick(u"This sync password is not the one your notes in the cloud are encrypted with: nothing was "
                u"uploaded. Enter the sync password your other devices use.",
                u"此同步密码与云端笔记加密所用的密码不一致：未上传任何内容。请输入您其他设备使用的同步密码。",
                u"此同步密碼與雲端筆記加密所用的密碼不一致：未上傳任何內容。請輸入您其他裝置使用的同步密碼。");
}
QString recordsSkipped(int count)
{
    // One wording serves every count, as in "3 record(s)", so there is no separate singular to
    // keep in step.
    return pick(u"Cloud sync completed, but %1 record(s) from the cloud service could not be used and were left out",
                u"云同步完成，但有 %1 条来自云服务的记录无法使用，已略过",
                u"雲同步完成，但有 %1 筆來自雲服務的記錄無法使用，已略過")
        .arg(count);
}
QString encryptedElsewhere()
{
    // The section title is quoted as fixed text in each language and does not follow a change in
    // the catalogue.
    return pick(u"Some notes in the cloud are encrypted with a sync password that is not set here: set it under "
                u"\"Cloud sync encryption settings\" to read them",
                u"云端部分笔记已用本机未设置的同步密码加密：请在“云同步加密设置”中设置该密码后查看",
                u"雲端部分筆記已用本機未設定的同步密碼加密：請在「雲同步加密設定」中設定該密碼後查看");
}
QString fieldRefused()
{
    return pick(u"The cloud service did not take the change; it is sent again", u"云服务未接受此更改，将重新发送",
                u"雲服務未接受此變更，將重新傳送");
}
QString credentialsForSessionOnly()
{
    // The app's name is part of each version here and in aiKeyForSessionOnly(), so a new name must
    // be changed in six strings.
    return pick(u"The desktop keyring did not keep your login and keys: they are kept only until Kavenda closes",
                u"桌面密钥环未能保存您的登录信息和密钥：它们仅保留到 Kavenda 关闭为止",
                u"桌面金鑰圈未能儲存您的登入資訊和金鑰：它們僅保留到 Kavenda 關閉為止");
}
QString aiKeyForSessionOnly()
{
    return pick(u"No keyring kept the key: it is used until Kavenda closes and must be entered again after that",
                u"没有密钥环保存该密钥：它仅在 Kavenda 关闭前有效，之后需重新输入",
                u"沒有金鑰圈儲存該金鑰：它僅在 Kavenda 關閉前有效，之後需重新輸入");
}
} // namespace CloudTexts
