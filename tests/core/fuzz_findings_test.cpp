// Inputs that the fuzz targets found to break a rule, kept so that the faults stay mended.
#include "banking_bridge/AccountQuery.h"
#include "conversion/ConversionSettings.h"
#include "template_export/TemplateExport.h"
#include "text/TextRules.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace zaldora {
namespace {

// An account name that holds line ends (a script that answers with several lines) must not
// cut a record in two: every record stays one line of 13 fields.
TEST(FuzzFindings, AccountNameWithLineEndsStaysOneFieldOfOneLine)
{
    struct {
        std::string account;
        std::string written;
    } const cases[] = {
        {"\t\nKonto", "  Konto"},
        {"Giro\r\nPrivat", "Giro  Privat"},
        {"Giro\rPrivat\n", "Giro Privat "},
    };
    for (const auto& [account, written] : cases) {
        SourceLines lines;
        lines.appendLine("Vorlage;Kunde");
        lines.appendLine("V1;Meier");
        lines.appendLine("V2;Schulz");
        ConversionSettings form;
        form.columns[0] = QStringLiteral("1");
        form.columns[1] = QStringLiteral("2");
        form.account = QString::fromStdString(account);
        const PreparedExport prepared = prepareExport(form, lines, ";", 2);
        ASSERT_TRUE(prepared.error.isEmpty());

        QByteArray out;
        QBuffer buffer(&out);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeTemplateRecords(prepared.plan, lines, buffer));
        const std::string tail(10, '\t');
        EXPECT_EQ(out.toStdString(),
                  written + "\tV1\tMeier" + tail + "\n" + written + "\tV2\tSchulz" + tail + "\n");
    }
}

// A query result that holds a UTF-16 half without its other half: the names joined again
// give the result back, the half included.
TEST(FuzzFindings, AccountNamesKeepUnpairedSurrogates)
{
    const char16_t units[] = {u'G', u'i', u',', u' ', 0xD800, u'x', u',', u' ', 0xDC00};
    const QString result = QString::fromUtf16(units, std::size(units));
    const QStringList names = splitAccountNames(result);
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], QStringLiteral("Gi"));
    EXPECT_EQ(names[1], QString::fromUtf16(units + 4, 2));
    EXPECT_EQ(names[2], QString(QChar(0xDC00)));
    EXPECT_EQ(names.join(QStringLiteral(", ")), result);
}

} // namespace
} // namespace zaldora
