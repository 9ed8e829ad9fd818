#pragma once
// A device context over a bitmap, with the original drawing rules: a rectangle leaves out its
// right and bottom edges, a line leaves out its end point, text is placed by its top-left
// corner. Logical coordinates are device coordinates plus the window origin.
#include <cstddef>
#include <string>
#include <vector>

#include "ui/Types.h"
#include "ui/draw/Bitmap.h"
#include "ui/draw/Color.h"
#include "ui/draw/Font.h"

typedef struct _cairo cairo_t;

namespace ui {

struct Pen {
    enum Style { Solid, Dot, Null };
    Style style = Solid;
    int width = 1;
    Color color = kBlack;
};

struct Brush {
    Color color = kWhite;
    bool hollow = false;  // draws nothing
    static Brush solid(Color c) { return {c, false}; }
    static Brush none() { return {kWhite, true}; }
};

enum class BkMode { Transparent, Opaque };

class Dc {
  public:
    explicit Dc(Bitmap& target);
    virtual ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    Bitmap& bitmap() { return *target_; }
    Pen selectPen(const Pen& p);
    Brush selectBrush(const Brush& b);
    Font selectFont(const Font& f);
    const Pen& pen() const { return pen_; }
    const Brush& brush() const { return brush_; }
    const Font& font() const { return font_; }
    Color setTextColor(Color c);
    Color textColor() const { return textColor_; }
    Color setBkColor(Color c);
    Color bkColor() const { return bkColor_; }
    BkMode setBkMode(BkMode m);

    // Window origin: the logical point drawn at device (0, 0).
    Point setWindowOrg(int x, int y);
    Point windowOrg() const { return origin_; }
    // Logical rectangle that can be drawn (the whole bitmap unless clipped).
    Rect clipBox() const;
    void setClip(Rect deviceRect);
    bool isPrinting() const { return printing_; }

    Point moveTo(int x, int y);
    Point currentPosition() const { return pos_; }
    void lineTo(int x, int y);
    void polyline(const std::vector<Point>& points);
    void rectangle(int left, int top, int right, int bottom);
    void rectangle(const Rect& r) { rectangle(r.left, r.top, r.right, r.bottom); }
    void fillRect(const Rect& r, const Brush& b);
    void fillSolidRect(const Rect& r, Color c);
    void textOut(int x, int y, const std::string& text);
    Size textExtent(const std::string& text);
    Color setPixel(int x, int y, Color c);
    Color getPixel(int x, int y) const;
    // Copies a block from another context (its logical sx, sy) to logical x, y here.
    void bitBlt(int x, int y, int width, int height, Dc& source, int sx, int sy);

  protected:
    // For contexts that pick their bitmap after construction.
    Dc();
    void attach(Bitmap& target);
    void setPrinting(bool on) { printing_ = on; }

  private:
    void plot(int dx, int dy, Color c);
    // Joined segments points[0]-points[1], points[1]-points[2], ..., each without its end point.
    void lines(const Point* points, std::size_t count);
    void wideLine(Point from, Point to);
    Rect deviceClip() const;

    Bitmap* target_ = nullptr;
    cairo_t* cr_ = nullptr;
    Pen pen_;
    Brush brush_;
    Font font_;
    Color textColor_ = kBlack;
    Color bkColor_ = kWhite;
    BkMode bkMode_ = BkMode::Opaque;
    Point origin_;
    Point pos_;
    Rect clip_{0, 0, 1 << 30, 1 << 30};
    int dotPhase_ = 0;
    bool printing_ = false;
};

// A context over a bitmap of its own.
class MemoryDc : public Dc {
  public:
    MemoryDc(int width, int height, Color fill = kWhite);
    Bitmap& image() { return image_; }

  private:
    Bitmap image_;
};

}  // namespace ui
