// The layout file "\winpos.txt": items, numbers and the rectangles that must fit the screen.
#include <array>

#include "base/text_files.h"
#include "app/window_layout.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList items;
    const QString text = textfile::DecodeCp1252(Bytes(data, size));
    for (const QString& line : text.split(QRegularExpression("\r\n|\r|\n")))
        items += textfile::SplitItems(line);
    // Without what the windows need, and with the station's own windows: their smallest sizes and
    // frames, the camera panel and the Entry Window hidden at start.
    std::array<layout::WindowNeeds, 6> station{};
    const QSize smallest[6] = {{0, 0}, {95, 322}, {412, 862}, {100, 124}, {704, 508}, {213, 500}};
    for (int i = 0; i < 6; ++i) {
        station[i].Smallest = smallest[i];
        station[i].Frame = i == 0 || i == 4 || i == 5 ? QSize(2, 30) : QSize(0, 0);
        station[i].ShownAtStart = i != 1 && i != 5;
    }
    for (const auto& needs : {std::array<layout::WindowNeeds, 6>{}, station}) {
        for (const QRect& screen : {QRect(0, 0, 1600, 1200), QRect(0, 0, 1920, 1080),
                                    QRect(-1280, 0, 1280, 1024), QRect(0, 0, 100, 60)}) {
            const layout::WindowLayout l = layout::ComputeWindowLayout(items, screen, needs);
            for (int i = 0; i < 6; ++i) {
                const layout::Block& b = l.Blocks[i];
                if (!b.Usable) continue;
                FUZZ_CHECK(screen.contains(QRect(b.Rect.topLeft(), b.Rect.size() + needs[i].Frame)));
                FUZZ_CHECK(b.Rect.width() >=
                           std::min(layout::MinimumWidth, screen.width()) - needs[i].Frame.width());
                FUZZ_CHECK(b.Rect.height() >=
                           std::min(layout::MinimumHeight, screen.height()) - needs[i].Frame.height());
            }
            FUZZ_CHECK(std::isfinite(l.VideoOffsetX));
        }
    }
    return 0;
}
