// The values of a header as the readers take them: one value or several, padded or not,
// text or binary, in the form the library itself gives them after its normalisation, searched
// for in the dataset or among its elements gathered once.

#include "tolvan/audit/dicom_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolvan::audit {
namespace {

struct ValueCase {
    const char* what;
    DcmTagKey tag;
    const char* stored;  // nullptr: the element is absent
    std::string text;
    std::optional<double> first, second;  // numberOf, values 0 and 1
};

TEST(DicomValues, TextsAndNumbersOfOneValueOrSeveral)
{
    const ValueCase cases[] = {
        {"padded long string", DCM_Manufacturer, "  Acme Medical  ", "Acme Medical", {}, {}},
        {"code strings padded inside", DCM_ImageType, "ORIGINAL \\ PRIMARY\\TOMO ", "ORIGINAL\\PRIMARY\\TOMO", {}, {}},
        {"unique identifier", DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1", "1.2.826.0.1.3680043.2.1", {}, {}},
        {"long text keeps its backslash",
         DCM_CommentsOnRadiationDose,
         "glandularity\\ 30 %",
         "glandularity\\ 30 %",
         {},
         {}},
        {"padded decimal", DCM_KVP, " 28 ", "28", 28.0, {}},
        {"two decimals", DCM_FilterThicknessMinimum, "0.05\\ 0.7", "0.05\\0.7", 0.05, 0.7},
        {"not a number", DCM_BodyPartThickness, "thick", "thick", {}, {}},
        {"empty", DCM_StationName, "", "", {}, {}},
        {"absent", DCM_DeviceSerialNumber, nullptr, "", {}, {}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        DcmDataset data;
        if (c.stored) {
            ASSERT_TRUE(data.putAndInsertString(c.tag, c.stored).good());
        }
        EXPECT_EQ(textOf(data, c.tag), c.text);
        EXPECT_EQ(numberOf(data, c.tag), c.first);
        EXPECT_EQ(numberOf(data, c.tag, 1), c.second);
        // The same through the elements gathered once, among others.
        ASSERT_TRUE(data.putAndInsertString(DCM_PatientName, "Doe^Jane").good());
        ASSERT_TRUE(data.putAndInsertString(DCM_ExposureTimeInms, "100").good());
        const HeaderElements elements(data);
        EXPECT_EQ(textOf(elements, c.tag), c.text);
        EXPECT_EQ(numberOf(elements, c.tag), c.first);
        EXPECT_EQ(numberOf(elements, c.tag, 1), c.second);
    }
}

TEST(DicomValues, ABinaryValueReadsAsItsNumber)
{
    DcmDataset data;
    ASSERT_TRUE(data.putAndInsertUint16(DCM_Rows, 3).good());
    EXPECT_EQ(textOf(data, DCM_Rows), "3");
    EXPECT_EQ(numberOf(data, DCM_Rows), 3.0);
    DcmElement* rows = nullptr;
    ASSERT_TRUE(data.findAndGetElement(DCM_Rows, rows).good());
    EXPECT_EQ(textOf(rows), "3");
    EXPECT_EQ(textOf(nullptr), "");
}

}  // namespace
}  // namespace tolvan::audit
