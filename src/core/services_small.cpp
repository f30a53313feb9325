/*
 * Gathers small helpers for amounts, messages, pictures and view state. StoreJobAmount and
 * TypeJobAmount fill an amount that JobAmountText turns into text. ReportFileProblem collects
 * problems in st.core while CollectingStartupProblems is set, and TellStartupProblems later shows
 * them in one message. The functions that change view state store it first and then tell the view.
 */
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/core_services.h"
#include "platform/platform_services.h"

void StoreJobAmount(JobAmount& amount, double value, AmountShown shown) {
    // A stored value has no typed text, so these two modes would show nothing; General takes their
    // place.
    if (shown == AmountShown::AsTyped || shown == AmountShown::NotSet) shown = AmountShown::General;
    amount.Shown = shown;
    amount.Value = value;
    amount.Typed.clear();
    // The value is read back from its own text, so that Value holds what is shown. JobAmountText
    // reads Shown and Value, which must be set before this.
    amount.Value = num::ReadNumber(JobAmountText(amount));
}

void TypeJobAmount(JobAmount& amount, const QString& text) {
    amount.Shown = AmountShown::AsTyped;
    amount.Value = num::ReadNumber(text);
    amount.Typed = text;
}

QString JobAmountText(const JobAmount& amount) {
    switch (amount.Shown) {
    case AmountShown::NotSet: return {};
    case AmountShown::Whole: return num::Format(amount.Value, u"0");
    case AmountShown::Hundredths: return num::Format(amount.Value, u".00");
    case AmountShown::AsTyped: return amount.Typed;
    case AmountShown::General: break;
    }
    return num::GeneralText(amount.Value);
}

void ReportFileProblem(Station& st, const QString& problem, const QString& title) {
    qCWarning(CoreLog).noquote() << problem;
    auto& c = st.core;
    if (c.CollectingStartupProblems) {
        // The same problem is kept once. The title is dropped, as TellStartupProblems uses its
        // own.
        if (!c.StartupProblems.contains(problem)) c.StartupProblems << problem;
        return;
    }
    st.Ask().Message(problem, title, PromptIcon::Warning);
}

void TellStartupProblems(Station& st) {
    auto& c = st.core;
    if (c.StartupProblems.isEmpty()) return;
    const QString text =
        QStringLiteral(
            "These settings files could not be read as they stand; the station goes on as each "
            "line says:\r\n") +
        c.StartupProblems.join(QStringLiteral("\r\n"));
    // Emptied before the box opens, so a problem added while it is up is not lost.
    c.StartupProblems.clear();
    st.Ask().Message(text, QStringLiteral("Settings"), PromptIcon::Warning);
}

QString Excerpt(const QString& text, int maxChars) {
    QString t = text;
    // Control characters would break the message's lines.
    for (QChar& ch : t)
        if (ch.unicode() < 0x20) ch = QChar(' ');
    if (t.size() <= maxChars) return t;
    // With a limit of 5, "abcdefgh" becomes "abcde... (8 characters)", so the result can be longer
    // than maxChars.
    return t.left(maxChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}

QString FileLabel(const Station& st, const QString& path) {
    const QString folder = QDir(st.ProgramFolder()).absolutePath();
    QString p = QDir(path).absolutePath();
    // The added slash keeps a neighbour such as /opt/station2 from passing as part of
    // /opt/station.
    if (p.startsWith(folder + '/')) p = p.mid(folder.size() + 1);
    return QDir::toNativeSeparators(p);
}

QImage ReadPictureFile(const QString& path) {
    constexpr qint64 MaxPictureBytes = 64 * 1024 * 1024;
    QByteArray bytes;
    if (!textfile::ReadRegularFile(path, bytes, MaxPictureBytes)) return {};
    // Data that cannot be decoded gives a null image, the same result as a failed read.
    return QImage::fromData(bytes);
}

void ReleaseCommandLock(Station& st) { st.core.CommandLock = false; }

void SetViewFrozen(Station& st, bool frozen) {
    st.measurement.ViewFrozen = frozen;
    st.View().StateChanged(MainViewPart::Freeze);
}

void TickPlanMenuItem(Station& st, int item, bool checked) {
    auto& ticks = st.core.PlanMenuChecked;
    // A position out of range is ignored, and the view is not told.
    if (item < 0 || item >= static_cast<int>(ticks.size())) return;
    ticks[item] = checked;
    st.View().StateChanged(MainViewPart::MenuTicks);
}

void TickDrawStyleMenuItem(Station& st, int item, bool checked) {
    auto& ticks = st.core.DrawStyleMenuChecked;
    if (item < 0 || item >= static_cast<int>(ticks.size())) return;
    ticks[item] = checked;
    st.View().StateChanged(MainViewPart::MenuTicks);
}
