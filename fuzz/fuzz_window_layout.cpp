// The layout file "\winpos.txt": items, numbers and the rectangles that must fit the screen.
#include "base/text_files.h"
#include "app/window_layout.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList items;
    const QString text = textfile::DecodeCp1252(Bytes(data, size));
    for (const QString& line : text.split(QRegularExpression("\r\n|\r|\n")))
        items += textfile::SplitItems(line);
    for (const QRect& screen : {QRect(0, 0, 1600, 1200), QRect(-1280, 0, 1280, 1024), QRect(0, 0, 100, 60)}) {
        const layout::WindowLayout l = layout::ComputeWindowLayout(items, screen);
        for (const layout::Block& b : l.Blocks) {
            if (!b.Usable) continue;
            FUZZ_CHECK(screen.contains(b.Rect));
            FUZZ_CHECK(b.Rect.width() >= std::min(layout::MinimumWidth, screen.width()));
            FUZZ_CHECK(b.Rect.height() >= std::min(layout::MinimumHeight, screen.height()));
        }
        FUZZ_CHECK(std::isfinite(l.VideoOffsetX));
    }
    return 0;
}
