// Tables as CSV and JSON, read back by Python's csv and json modules run as a process.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "domain/table_writers.h"
#include "python_reader.h"

namespace {

using harvest::CsvText;
using harvest::JsonText;
using harvest::TextRows;
using testing_support::ReadBack;

const char kCsvReader[] = R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8', errors='strict') as f:
    rows = list(csv.reader(f, strict=True))
print(json.dumps(rows))
)";

const char kJsonReader[] = R"(import json, sys
with open(sys.argv[1], encoding='utf-8', errors='strict') as f:
    objects = json.load(f)
print(json.dumps([[[k, v] for k, v in o.items()] for o in objects]))
)";

const std::vector<std::string> kTitles = {"Name", "Message", "Date Time"};

// Cells that need quoting, that must not be quoted away, and that are empty.
const TextRows kRows = {
    {"Anna, Berg", "He said \"hi\"; then left", "2013-05-31 11:33:20"},
    {"Zoë 中文 🎉", "two\r\nlines\nand a bare\rreturn", ""},
    {"", "", ""},
    {" leading and trailing ", "a,\"b\",c", "=1+2"},
};

std::vector<std::vector<std::string>> Strings(const rapidjson::Value& array) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : array.GetArray()) {
        std::vector<std::string> cells;
        for (const auto& cell : row.GetArray()) {
            cells.emplace_back(cell.GetString(), cell.GetStringLength());
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST(CsvText, PythonsCsvReadsBackEveryCell) {
    SKIP_WITHOUT_PYTHON_MODULE("csv", "python3");
    const std::string csv = CsvText(kTitles, kRows);
    const rapidjson::Document read = ReadBack(kCsvReader, csv);
    ASSERT_TRUE(read.IsArray());
    TextRows expected = {kTitles};
    expected.insert(expected.end(), kRows.begin(), kRows.end());
    EXPECT_EQ(Strings(read), expected);
    // Every record ends in CRLF; quotes only where a field needs them.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n") + 2), "Name,Message,Date Time\r\n");
    EXPECT_NE(csv.find("\r\n,,\r\n"), std::string::npos) << "the empty row";
    EXPECT_NE(csv.find("\"Anna, Berg\",\"He said \"\"hi\"\"; then left\",2013-05-31 11:33:20\r\n"),
              std::string::npos);
    EXPECT_EQ(csv.compare(csv.size() - 2, 2, "\r\n"), 0);
}

TEST(CsvText, RowsOfOtherWidthsArePaddedToTheWidest) {
    SKIP_WITHOUT_PYTHON_MODULE("csv", "python3");
    const std::string csv = CsvText({"A", "B"}, {{"1"}, {"1", "2", "3"}, {}});
    const rapidjson::Document read = ReadBack(kCsvReader, csv);
    ASSERT_TRUE(read.IsArray());
    EXPECT_EQ(Strings(read),
              (TextRows{{"A", "B", ""}, {"1", "", ""}, {"1", "2", "3"}, {"", "", ""}}));
}

TEST(JsonText, PythonsJsonReadsObjectsKeyedByTheTitlesInOrder) {
    SKIP_WITHOUT_PYTHON_MODULE("json", "python3");
    const rapidjson::Document read = ReadBack(kJsonReader, JsonText(kTitles, kRows));
    ASSERT_TRUE(read.IsArray());
    ASSERT_EQ(read.Size(), kRows.size());
    for (rapidjson::SizeType r = 0; r < read.Size(); ++r) {
        const auto pairs = Strings(read[r]);
        ASSERT_EQ(pairs.size(), kTitles.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i], (std::vector<std::string>{kTitles[i], kRows[r][i]}));
        }
    }
}

TEST(JsonText, NoKeyIsLostAndNoByteMakesItInvalid) {
    SKIP_WITHOUT_PYTHON_MODULE("json", "python3");
    const std::string json =
        JsonText({"Type", "Type", ""}, {{"a", "b", "c", "d"}, {"\xFF\xFEtext"}});
    const rapidjson::Document read = ReadBack(kJsonReader, json);
    ASSERT_TRUE(read.IsArray());
    ASSERT_EQ(read.Size(), 2u);
    EXPECT_EQ(Strings(read[0]),
              (TextRows{{"Type", "a"}, {"Type (2)", "b"}, {"Column 3", "c"}, {"Column 4", "d"}}));
    EXPECT_EQ(Strings(read[1])[0],
              (std::vector<std::string>{"Type", "\xEF\xBF\xBD\xEF\xBF\xBDtext"}));
    EXPECT_EQ(Strings(read[1])[3], (std::vector<std::string>{"Column 4", ""}));
}

TEST(JsonText, NoRowsGiveAnEmptyArray) {
    EXPECT_EQ(JsonText(kTitles, {}), "[]\n");
    EXPECT_EQ(CsvText(kTitles, {}), "Name,Message,Date Time\r\n");
}

}  // namespace
