// What each source line becomes: a record, or the reason it gives none.
#include "template_export/TemplateRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zaldora {
namespace {

// Builds a plan that maps the template name to field 1 and the BIC to field 3 of a line split on
// ";". The heading sits at row `startRow`, and any line holding "Saldo" is ignored. Field numbers
// count from 1: in "V1;x;GENODEF1", "V1" is field 1 and "GENODEF1" is field 3.
ExportPlan planOf(std::size_t startRow)
{
    ExportPlan plan;
    plan.columns[indexOf(Field::TemplateName)] = 1;
    plan.columns[indexOf(Field::Bic)] = 3;
    plan.startRow = startRow;
    plan.separator = ";";
    plan.ignoreText = "Saldo";
    return plan;
}

struct RoleCase {
    const char* name;
    std::size_t row;
    std::string line;
    LineRole role;
};

TEST(LineRoles, followTheHeadingTheIgnoreTextTheBicAndTheMappedColumns)
{
    const ExportPlan plan = planOf(2);
    // Rows above `startRow` and the heading row get their role from the row alone, whatever they
    // hold. Past the heading, a line is Empty when its mapped fields 1 and 3 hold nothing but
    // blanks, even if an unmapped field has text. A mapped field past the line's end counts as
    // empty, so "V1" alone is still a record.
    const RoleCase cases[] = {
        {"above the heading", 0, "V1;x;BIC", LineRole::BeforeHeading},
        {"the heading", 2, "Name;Text;BIC", LineRole::Heading},
        {"a record", 3, "V1;x;GENODEF1", LineRole::Record},
        {"a column beyond the line's fields is empty", 3, "V1", LineRole::Record},
        {"the ignore text anywhere", 4, "V1;Saldo;BIC", LineRole::Ignored},
        {"the BIC of no bank", 5, "V1;x;00000000", LineRole::NoBic},
        {"a blank line", 6, "", LineRole::Empty},
        {"text only in an unmapped column", 7, ";Notiz der Bank;", LineRole::Empty},
        {"blanks and no-break spaces only", 8, " ;x;\xC2\xA0", LineRole::Empty},
    };
    // A single scratch vector, sized by fieldsNeeded (3 for this plan), serves every case.
    std::vector<std::string_view> scratch(fieldsNeeded(plan));
    for (const RoleCase& c : cases) {
        RecordValues values;
        EXPECT_EQ(roleOfLine(plan, c.row, c.line, scratch, values), c.role) << c.name;
        // Each role but Record carries a non-empty reason, and Record carries none.
        EXPECT_EQ(reasonForRole(c.role).isEmpty(), c.role == LineRole::Record) << c.name;
    }
}

TEST(LineRoles, aRecordCarriesItsMappedValuesInRecordOrder)
{
    const ExportPlan plan = planOf(0);
    std::vector<std::string_view> scratch(fieldsNeeded(plan));
    RecordValues values;
    // The fourth field "rest" lies in no mapped column and is dropped.
    ASSERT_EQ(roleOfLine(plan, 1, "V1;x;GENODEF1;rest", scratch, values), LineRole::Record);
    EXPECT_EQ(values[indexOf(Field::TemplateName)], "V1");
    EXPECT_EQ(values[indexOf(Field::Bic)], "GENODEF1");
    // Iban has no column in the plan, so its value stays empty.
    EXPECT_EQ(values[indexOf(Field::Iban)], "");
    EXPECT_EQ(fieldsNeeded(plan), 3U);
}

} // namespace
} // namespace zaldora
