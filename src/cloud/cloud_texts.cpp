#include "cloud/cloud_texts.h"

#include "l10n/s.h"

namespace {
// English, simplified and traditional Chinese, chosen by the catalogue's `lan` text.
QString pick(const char16_t *en, const char16_t *zhCN, const char16_t *zhTW)
{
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
    return pick(u"Syncing notes %1 / %2", u"正在同步笔记 %1 / %2", u"正在同步筆記 %1 / %2")
        .arg(done)
        .arg(total);
}
} // namespace CloudTexts
