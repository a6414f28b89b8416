#include "Image.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

Image::Image(int width_, int height_, std::vector<std::uint32_t> pixels_)
    : width(width_), height(height_), pixels(std::move(pixels_)) {}

std::optional<Image> Image::Load(const std::string& path, bool anySize) {
    // Only a regular file (after following links) is read: a named pipe would block the reader for
    // good, and a device may never end. The check is made on the opened descriptor, so the file
    // cannot be swapped between the check and the read; O_NONBLOCK keeps the open itself from
    // waiting for a pipe's writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    QFile file;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return std::nullopt;
    }
    const QString name = QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
    // The file name's suffix stays the first guess of the format, as when the reader opens the file.
    QImageReader reader(&file, QFileInfo(name).suffix().toLower().toLatin1());
    if (anySize) {
        reader.setAllocationLimit(0);
    }
    QImage decoded = reader.read();
    // In place where it can be (32-bit RGB), so a large image is not held three times over.
    decoded.convertTo(QImage::Format_ARGB32);
    if (decoded.isNull() || decoded.format() != QImage::Format_ARGB32) {
        return std::nullopt;
    }
    const int w = decoded.width();
    const int h = decoded.height();
    try {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(decoded.constScanLine(y));
            std::copy(row, row + w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
        }
        return Image(w, h, std::move(pixels));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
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
