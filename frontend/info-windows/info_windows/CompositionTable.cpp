/*
 * Builds the table in two layers on one picture: ruled lines painted on its image, then one label
 * per cell on top. Both layers take their positions from the same column and row constants in
 * pixels, so a change there moves lines and text together.
 */
#include "info_windows/CompositionTable.h"

#include "info_windows/PhantomComposition.h"
#include "toolkit/DrawingSurface.h"
#include "toolkit/Look.h"

namespace frontend {

using toolkit::meiryo;
namespace {

// Cells in pixels of the picture.
constexpr int ColumnLeft[8] = {0, 110, 220, 307, 394, 481, 568, 655};
constexpr int HeadRowHeight = 22, RowHeight = 19;
constexpr int Top = 2 * HeadRowHeight;
// Two head rows of 22 and 11 rows of 19 pixels give 44 + 209 = 253, within the picture's height of
// 256.
constexpr int Bottom = Top + 11 * RowHeight;

void cell(toolkit::DrawingSurface& picture, int left, int top, int right, int bottom, const QString& text)
{
    // Numbering by the labels already present gives Cell1, Cell2 and so on, so the order of the
    // calls fixes each cell's name.
    const auto number = picture.findChildren<toolkit::Label*>().size() + 1;
    // The cell's pixels in the twips of a label's place.
    const int twips = toolkit::TwipsPerPixel;
    auto* label =
        toolkit::label(&picture, QStringLiteral("Cell%1").arg(number), text,
                       {left * twips, top * twips, (right - left) * twips, (bottom - top) * twips}, meiryo(10.5));
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignCenter);
}

void rules(toolkit::DrawingSurface& picture)
{
    // One unit per pixel, so lines and cells use the same coordinates.
    picture.setScale(0, 0, picture.image().width(), picture.image().height());
    picture.setBackColour(Qt::white);
    picture.clear();
    picture.rectangle(0, 0, ColumnLeft[7], Bottom, Qt::black);
    picture.line(ColumnLeft[2], HeadRowHeight, ColumnLeft[7], HeadRowHeight, Qt::black);
    picture.line(0, Top, ColumnLeft[7], Top, Qt::black);
    // A second line directly below the first makes the rule under the heads two pixels thick.
    picture.line(0, Top + 1, ColumnLeft[7], Top + 1, Qt::black);
    for (int row = 1; row < 11; ++row)
        picture.line(0, Top + row * RowHeight, ColumnLeft[7], Top + row * RowHeight, QColor(176, 176, 176));
    // Columns 3 to 6 start below the first head row, because the composition heading spans them
    // all. Drawn after the grey row lines, the black rules stay unbroken.
    for (int column = 1; column < 7; ++column)
        picture.line(ColumnLeft[column], column >= 3 ? HeadRowHeight : 0, ColumnLeft[column], Bottom, Qt::black);
}

}  // namespace

void buildCompositionTable(toolkit::DrawingSurface& picture)
{
    rules(picture);
    cell(picture, ColumnLeft[0], 0, ColumnLeft[1], HeadRowHeight, QStringLiteral("乳腺割合"));
    cell(picture, ColumnLeft[0], HeadRowHeight, ColumnLeft[1], Top, QStringLiteral("(%)"));
    cell(picture, ColumnLeft[1], 0, ColumnLeft[2], HeadRowHeight, QStringLiteral("密度"));
    cell(picture, ColumnLeft[1], HeadRowHeight, ColumnLeft[2], Top, QStringLiteral("(g/cm³)"));
    cell(picture, ColumnLeft[2], 0, ColumnLeft[7], HeadRowHeight, QStringLiteral("組成 (重量比)"));
    const char* const elements[5] = {"水素 H", "炭素 C", "窒素 N", "酸素 O", "リン P"};
    for (int element = 0; element < 5; ++element)
        cell(picture, ColumnLeft[2 + element], HeadRowHeight, ColumnLeft[3 + element], Top,
             QString::fromUtf8(elements[element]));
    int top = Top;
    for (const PhantomMaterial& material : PhantomMaterials) {
        // The order must match the heads above: percentage, density, then the five elements.
        const QString values[7] = {QString::number(material.glandularPercent),
                                   material.density,
                                   material.hydrogen,
                                   material.carbon,
                                   material.nitrogen,
                                   material.oxygen,
                                   material.phosphorus};
        for (int column = 0; column < 7; ++column)
            cell(picture, ColumnLeft[column], top, ColumnLeft[column + 1], top + RowHeight, values[column]);
        // The rules leave room for 11 materials; further ones would run past the bottom line.
        top += RowHeight;
    }
}

}  // namespace frontend
