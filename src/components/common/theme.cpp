#include "components/common/theme.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace tillora::theme {

QFont displayFont(double pixelSize, int weight) {
    QFont font(displayFamily());
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

QString css(const QColor &color) {
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

namespace {

using Role = QColor (*)();

Role roleNamed(QStringView name) {
    struct Entry {
        QStringView name;
        Role role;
    };
    static const Entry roles[] = {
        {u"brand", brand},
        {u"brandDark", brandDark},
        {u"brandWash", brandWash},
        {u"brandWashBorder", brandWashBorder},
        {u"brandWashHover", brandWashHover},
        {u"brandChosen", brandChosen},
        {u"productHover", productHover},
        {u"productTile", productTile},
        {u"surface", surface},
        {u"pageGround", pageGround},
        {u"counterGround", counterGround},
        {u"panelGround", panelGround},
        {u"emptyGround", emptyGround},
        {u"listGround", listGround},
        {u"rowShade", rowShade},
        {u"rowAlternate", rowAlternate},
        {u"rowCurrent", rowCurrent},
        {u"rowHover", rowHover},
        {u"cardHover", cardHover},
        {u"stepperGround", stepperGround},
        {u"pictureGround", pictureGround},
        {u"iconHover", iconHover},
        {u"keyFill", keyFill},
        {u"disabledFill", disabledFill},
        {u"quietGround", quietGround},
        {u"quietFill", quietFill},
        {u"quietFillStrong", quietFillStrong},
        {u"scrim", scrim},
        {u"border", border},
        {u"cardBorder", cardBorder},
        {u"rule", rule},
        {u"ruleLight", ruleLight},
        {u"textDark", textDark},
        {u"textGrey", textGrey},
        {u"textMuted", textMuted},
        {u"chipText", chipText},
        {u"ink", ink},
        {u"onFill", onFill},
        {u"disabledButton", disabledButton},
        {u"disabledSubmit", disabledSubmit},
        {u"onDisabled", onDisabled},
        {u"onDisabledSubmit", onDisabledSubmit},
        {u"onDisabledBig", onDisabledBig},
        {u"success", success},
        {u"successDark", successDark},
        {u"successDeep", successDeep},
        {u"successLight", successLight},
        {u"successWash", successWash},
        {u"successWashBorder", successWashBorder},
        {u"customerFill", customerFill},
        {u"failure", failure},
        {u"danger", danger},
        {u"dangerDark", dangerDark},
        {u"dangerDeep", dangerDeep},
        {u"failureWash", failureWash},
        {u"chosenOrderType", chosenOrderType},
        {u"notice", notice},
        {u"pending", pending},
        {u"partial", partial},
        {u"unpaid", unpaid},
        {u"accentBlue", accentBlue},
        {u"accentBlueDark", accentBlueDark},
        {u"accentBlueMid", accentBlueMid},
        {u"accentBlueBright", accentBlueBright},
        {u"accentGreen", accentGreen},
        {u"accentGreenDark", accentGreenDark},
        {u"accentPurple", accentPurple},
        {u"accentPurpleMid", accentPurpleMid},
        {u"accentDeepPurple", accentDeepPurple},
        {u"accentIndigo", accentIndigo},
        {u"accentCyan", accentCyan},
        {u"accentBlueGrey", accentBlueGrey},
        {u"optionFill", optionFill},
        {u"optionBorder", optionBorder},
        {u"tableAvailable", tableAvailable},
        {u"tableAvailableGround", tableAvailableGround},
        {u"tableReserved", tableReserved},
        {u"tableReservedGround", tableReservedGround},
        {u"tableOnDine", tableOnDine},
        {u"tableOnDineGround", tableOnDineGround},
        {u"tableUnpaid", tableUnpaid},
        {u"tableUnpaidGround", tableUnpaidGround},
        {u"vatHeader", vatHeader},
        {u"vatSales", vatSales},
        {u"vatPurchases", vatPurchases},
        {u"vatNet", vatNet},
        {u"pictureTop", pictureTop},
        {u"pictureBottom", pictureBottom},
        {u"pictureSun", pictureSun},
        {u"pictureHillFar", pictureHillFar},
        {u"pictureHillNear", pictureHillNear},
        {u"pictureIdle", pictureIdle},
    };
    for (const Entry &entry : roles)
        if (entry.name == name) return entry.role;
    return nullptr;
}

} // namespace

QString sheet(const QString &text) {
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/([0-9]+))?"));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Role role = roleNamed(m.capturedView(1));
        if (!role) qFatal("theme::sheet: no colour role \"%s\"", qPrintable(m.captured(1)));
        QColor color = role();
        if (m.hasCaptured(2)) color.setAlpha(m.captured(2).toInt());
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += css(color);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString fillSheet(const QColor &color) { return QStringLiteral("background: %1;").arg(css(color)); }

QString inkSheet(const QColor &color) { return QStringLiteral("color: %1;").arg(css(color)); }

void fillWithPageGround(QWidget *page) {
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, pageGround());
    page->setPalette(p);
}

void paintTintedCard(QWidget *card) {
    QPainter p(card);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = brand();
    fill.setAlpha(card->underMouse() ? 40 : 24);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(card->rect()), 12, 12);
}

} // namespace tillora::theme
