#include "Image.h"

#include <QImage>
#include <QImageReader>
#include <QString>

Image::Image(int width_, int height_, std::vector<std::uint32_t> pixels_)
    : width(width_), height(height_), pixels(std::move(pixels_)) {}

std::optional<Image> Image::Load(const std::string& path) {
    QImageReader reader(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    QImage decoded = reader.read();
    if (decoded.isNull()) {
        return std::nullopt;
    }
    decoded = decoded.convertToFormat(QImage::Format_ARGB32);
    const int w = decoded.width();
    const int h = decoded.height();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(decoded.constScanLine(y));
        std::copy(row, row + w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    return Image(w, h, std::move(pixels));
}

std::vector<unsigned char> Image::ToBgr24() const {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> bgr(stride * height);
    for (int y = 0; y < height; ++y) {
        unsigned char* out = bgr.data() + stride * y;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t argb = Pixel(x, y);
            *out++ = static_cast<unsigned char>(argb);
            *out++ = static_cast<unsigned char>(argb >> 8);
            *out++ = static_cast<unsigned char>(argb >> 16);
        }
    }
    return bgr;
}
