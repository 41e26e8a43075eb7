/*
 * Formats the online count for display and fetches it from the server.
 */
#include "core/rules/onlinecount.h"

#include "core/server/requestrunner.h"
#include "core/server/tclientmodule1.h"

#include <cmath>

QString FormatOnlineCount(const QString &count)
{
    bool ok = false;
    // Text that fails to parse, or parses to infinity or NaN, counts as zero.
    double value = count.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0;
    // "#,0": a whole number (halves away from zero) in groups of three.
    const QString digits = QString::number(std::round(std::fabs(value)), 'f', 0);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that starts a group of three counted from the right:
        // "1234" becomes "1,234".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    if (value < 0 && std::round(std::fabs(value)) != 0)
        grouped.prepend(QLatin1Char('-'));
    // Pads with zeros to seven characters, commas included: "1,234" becomes "001,234".
    while (grouped.size() < 7)
        grouped.prepend(QLatin1Char('0'));

    QString display(grouped.at(0));
    for (qsizetype i = 1; i < grouped.size(); ++i) {
        const QChar ch = grouped.at(i);
        // No blank touches a comma, so "001,234" becomes "0 0 1,2 3 4" before the comma is
        // replaced.
        if (ch != QLatin1Char(',') && grouped.at(i - 1) != QLatin1Char(','))
            display += QLatin1Char(' ');
        display += ch;
    }
    display.replace(QLatin1Char(','), QChar(0x3000));
    return display;
}

QString FetchOnlineCount(TClientModule1 &module)
{
    return RequireProxy(module)->GetOnlineCount();
}
