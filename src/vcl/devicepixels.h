// 1-pixel lines on whole device pixels, at any scale factor. At 1.25 a
// logical pixel covers 1.25 device pixels, so a line filled at its logical
// place comes out 1 or 2 pixels wide, or leaves a gap beside the next one.
// Here every 1-pixel line is the same whole number of device pixels (1 below
// a factor of 2, 2 from 2 on, ...), on the device pixels where its logical
// pixel's centre lies; the areas between the lines take up what is left.
// At whole factors this is the plain scaling.
#pragma once

#include <QPainter>
#include <QRect>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace vcl {

class DevicePixels {
public:
    // One axis: logical positions to device pixels.
    struct Axis {
        double scale = 1;
        int origin = 0; // device pixel of logical 0
        int width = 1;  // device pixels of a 1-pixel line

        // The first device pixel of the 1-pixel line at logical v, and the
        // first one after it.
        int lineStart(int v) const { return origin + int(std::floor((v + 0.5) * scale - width / 2.0 + 0.5)); }
        int lineEnd(int v) const { return lineStart(v) + width; }
        // An area whose first logical pixel is v starts where a line just
        // before it ends; one that ends before v stops where a line at v
        // starts. So lines and the areas between them tile, with no gap.
        int areaStart(int v) const { return lineEnd(v - 1); }
        int areaEnd(int v) const { return lineStart(v); }
    };

    // For the painter as it stands: its scale and where its origin lies on
    // the device (rounded as Qt rounds a widget's place there). Scaling and
    // translation only.
    explicit DevicePixels(const QPainter &p)
    {
        const QTransform t = p.deviceTransform();
        x = axis(t.m11(), t.dx());
        y = axis(t.m22(), t.dy());
    }

    // The device rectangle of the logical area r that lies between lines.
    QRect Area(const QRect &r) const
    {
        return deviceRect(x.areaStart(r.left()), y.areaStart(r.top()), x.areaEnd(r.left() + r.width()),
                          y.areaEnd(r.top() + r.height()));
    }
    // The vertical 1-pixel line at logical column lx, from the area edge top
    // to the line end just before bottom (so that it covers the crossings);
    // and the horizontal one at logical row ly likewise.
    QRect VerticalLine(int lx, int top, int bottom) const
    {
        return deviceRect(x.lineStart(lx), y.areaStart(top), x.lineEnd(lx), y.areaStart(bottom));
    }
    QRect HorizontalLine(int ly, int left, int right) const
    {
        return deviceRect(x.areaStart(left), y.lineStart(ly), x.areaStart(right), y.lineEnd(ly));
    }

    // Fills a device rectangle exactly, whatever the painter's transform.
    static void Fill(QPainter &p, const QRect &device, const QColor &colour)
    {
        if (device.isEmpty())
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        // Undoes the scaling and offset that follow the world transform.
        p.setWorldTransform(p.deviceTransform().inverted() * p.worldTransform());
        p.fillRect(device, colour);
        p.restore();
    }

    Axis x, y;

private:
    static Axis axis(double scale, double offset)
    {
        Axis a;
        a.scale = scale;
        a.origin = int(std::floor(offset + 0.5));
        a.width = std::max(1, int(std::floor(scale + 1e-6)));
        return a;
    }
    static QRect deviceRect(int left, int top, int right, int bottom)
    {
        return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
};

} // namespace vcl
