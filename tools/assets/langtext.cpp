// langtext RSVG PALETTE.css TRANSLATIONS FRAME CODE "FAMILY" BOLD SIZE STYLE HEIGHT MAXWIDTH WORKDIR OUT.png:SCALE ...
// Draws one localised text frame of the lang sheet. The text comes from the [image FRAME] section
// of the translations table ("|" breaks lines). The frame is HEIGHT points high and as wide as
// its text (at most MAXWIDTH; a longer or taller text is scaled down to fit), so layouts that place
// one text after another see the real width. To learn the width the text is first rendered once
// on a large canvas and its ink measured; then an SVG cropped to the ink is rendered at each scale.
// The palette is embedded in the SVGs, whose text shaping (Arabic, CJK) is left to rsvg-convert.
#include "Manifest.h"
#include "PngImage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

using namespace assets;

namespace {

constexpr double kCanvasW = 1600, kCanvasH = 480;
constexpr double kMeasureZoom = 2;

struct Params {
    std::string rsvg, palette, family, style;
    bool bold = false;
    double size = 0, height = 0, maxWidth = 0;
    std::vector<std::string> lines;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        lines.push_back(text.substr(start, bar - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// The text centred on the large canvas; the final SVG only changes the canvas and view box.
std::string svgOf(const Params& p, const std::string& canvas, const std::string& background) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + canvas +
                      ">\n<style>\n" + p.palette + "</style>\n" + background;
    const double lineHeight = p.size * 1.3;
    double baseline = kCanvasH / 2 - (p.lines.size() - 1) * lineHeight / 2 + p.size * 0.35;
    for (const std::string& line : p.lines) {
        svg += "<text class=\"" + p.style + "\" x=\"" + num(kCanvasW / 2) + "\" y=\"" + num(baseline) +
               "\" text-anchor=\"middle\" font-family=\"" + xmlEscape(p.family) + "\" font-weight=\"" +
               (p.bold ? "bold" : "normal") + "\" font-size=\"" + num(p.size) + "\">" + xmlEscape(line) + "</text>\n";
        baseline += lineHeight;
    }
    return svg + "</svg>\n";
}

void run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot run " + args[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed");
}

void render(const Params& p, const std::string& svgPath, const std::string& pngPath, double zoom) {
    run({p.rsvg, "--zoom", num(zoom), "--output", pngPath, svgPath});
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 14) {
        std::fprintf(stderr, "usage: langtext RSVG PALETTE TRANSLATIONS FRAME CODE FAMILY BOLD SIZE STYLE "
                             "HEIGHT MAXWIDTH WORKDIR OUT.png:SCALE ...\n");
        return 2;
    }
    try {
        Params p;
        p.rsvg = argv[1];
        p.palette = readFile(argv[2]);
        std::vector<Translation> table = loadTranslations(argv[3]);
        const std::string frame = argv[4], code = argv[5];
        p.family = argv[6];
        p.bold = std::string(argv[7]) == "1";
        p.size = std::atof(argv[8]);
        p.style = argv[9];
        p.height = std::atof(argv[10]);
        p.maxWidth = std::atof(argv[11]);
        const std::string work = argv[12];
        const Translation* t = findTranslation(table, "image", frame);
        if (!t) throw std::runtime_error("no [image " + frame + "] in the translations");
        const std::string* text = t->text(code);
        if (!text || text->empty()) throw std::runtime_error(frame + " has no text for " + code);
        p.lines = splitLines(*text);

        makeDirectories(work);
        const std::string stem = work + "/" + code + "-" + frame.substr(0, frame.rfind('.'));
        const std::string canvas = "width=\"" + num(kCanvasW) + "\" height=\"" + num(kCanvasH) + "\"";
        writeFileAtomic(stem + "-measure.svg", svgOf(p, canvas, ""));
        render(p, stem + "-measure.svg", stem + "-measure.png", kMeasureZoom);

        // The ink's bounding box, in points.
        PngImage m = PngImage::read(stem + "-measure.png");
        int x0 = m.width, y0 = m.height, x1 = -1, y1 = -1;
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                if (m.at(x, y)[3] > 8) {
                    x0 = std::min(x0, x); x1 = std::max(x1, x);
                    y0 = std::min(y0, y); y1 = std::max(y1, y);
                }
        if (x1 < 0) throw std::runtime_error(frame + " in " + code + " draws nothing (is its font installed?)");
        if (x0 == 0 || y0 == 0 || x1 == m.width - 1 || y1 == m.height - 1)
            throw std::runtime_error(frame + " in " + code + " does not fit the measuring canvas");
        const double inkW = (x1 + 1 - x0) / kMeasureZoom, inkH = (y1 + 1 - y0) / kMeasureZoom;
        const double cx = (x0 + x1 + 1) / (2 * kMeasureZoom), cy = (y0 + y1 + 1) / (2 * kMeasureZoom);

        // Badges are pills around their text; the other styles keep a small margin.
        const bool badge = p.style == "badge";
        const double padX = badge ? p.height * 0.35 : 3, padY = badge ? 5 : 3;
        const double fit = std::min({1.0, (p.maxWidth - 2 * padX) / inkW, (p.height - 2 * padY) / inkH});
        double width = std::ceil(inkW * fit + 2 * padX);
        width += std::fmod(width, 2.0); // even, so every scale gives whole pixels
        width = std::min(width, p.maxWidth);
        const double vw = width / fit, vh = p.height / fit;
        const double vx = cx - vw / 2, vy = cy - vh / 2;
        const std::string box = "width=\"" + num(width) + "\" height=\"" + num(p.height) + "\" viewBox=\"" +
                                num(vx) + " " + num(vy) + " " + num(vw) + " " + num(vh) + "\"";
        std::string background;
        if (badge)
            background = "<rect class=\"badge-bg\" x=\"" + num(vx + 1 / fit) + "\" y=\"" + num(vy + 1 / fit) +
                         "\" width=\"" + num(vw - 2 / fit) + "\" height=\"" + num(vh - 2 / fit) + "\" rx=\"" +
                         num((vh - 2 / fit) / 2) + "\"/>\n";
        writeFileAtomic(stem + ".svg", svgOf(p, box, background));

        for (int i = 13; i < argc; ++i) {
            std::string out = argv[i];
            size_t colon = out.rfind(':');
            if (colon == std::string::npos) throw std::runtime_error("output " + out + " lacks :SCALE");
            double scale = std::atof(out.c_str() + colon + 1);
            out.erase(colon);
            makeDirectories(out.substr(0, out.rfind('/')));
            render(p, stem + ".svg", out, scale);
            PngImage check = PngImage::read(out);
            if (check.width != scaledSize(static_cast<int>(width), scale) ||
                check.height != scaledSize(static_cast<int>(p.height), scale))
                throw std::runtime_error(out + " came out " + std::to_string(check.width) + "x" +
                                         std::to_string(check.height));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "langtext: %s\n", e.what());
        return 1;
    }
    return 0;
}
