#pragma once
// The spectrum graph on the drawing area Picture3: the frame and grid, the
// curves of angle columns 1, 7 and 13 up to 40 keV, the half-value layer,
// and the crosshair read-out of column 1 (pointer and arrow keys).
//
// User coordinates of the area: x 0..5250 left to right, y 0..2500 top to
// bottom; the plot frame spans (1000, 100)..(5000, 2100); energy E keV lies
// at x = 1000 + 100 E, a relative fluence v at y = 2100 - 2000 v.
#include <QString>
#include <optional>

#include "Module1.h"

namespace toolkit {
class DrawingSurface;
class LineElement;
class TextBox;
}  // namespace toolkit

namespace pelrin {

class SpectrumGraph {
public:
    SpectrumGraph(Module1& module, toolkit::DrawingSurface* Picture3, toolkit::LineElement* Line6,
                  toolkit::LineElement* Line7, toolkit::TextBox* Text6, toolkit::TextBox* Text7);

    // The empty graph: grid, axis labels and frame.
    void DrawGraphFrame();
    // The three curves in the target's order, the energy axis again and the
    // "HVL = … mm Al" text.
    void PlotSpectrum();
    // Pointer at (X, Y) over the drawing area: crosshair and read-out inside
    // the frame (edges excluded), hidden outside; nothing while no spectrum.
    void MouseMoved(double X, double Y);
    // Left (37) and Right (39) step the read-out bin by bin, only while the
    // read-out is active; any other key does nothing. Returns whether the key
    // was one of the read-out's (also when a limit kept the bin as it was).
    bool KeyDown(int keyCode);
    // Crosshair hidden and both read-out fields empty.
    void HideReadout();

private:
    void ShowReadout();
    double FluenceY(int column, int bin) const;

    Module1& module_;
    toolkit::DrawingSurface* Picture3_;
    toolkit::LineElement* Line6_;
    toolkit::LineElement* Line7_;
    toolkit::TextBox* Text6_;
    toolkit::TextBox* Text7_;
};

// The text the graph shows for a half-value layer; a layer without a value
// (beyond 3.00 mm Al, or no air kerma) shows dashes.
QString HalfValueLayerText(const std::optional<double>& halfValueLayer);

}  // namespace pelrin
