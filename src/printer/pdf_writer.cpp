#include "printer/pdf_writer.h"

namespace printer {

std::string pdfCreator() { return "kassabuch " KASSABUCH_VERSION; }

}  // namespace printer

#ifdef KASSABUCH_HAVE_CAIRO

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <memory>

#include "base/cp437.h"
#include "base/time_text.h"

namespace printer {
namespace {

constexpr double kPointsPerInch = 72;
constexpr double kPointsPerUnit = kPointsPerInch / kPrinterUnitsPerInch;
constexpr double kLinePoints = kPointsPerInch / kPrintLinesPerInch;
// The characters of a 9-pin printer fill about three quarters of the line;
// the baseline leaves room below for descenders.
constexpr double kGlyphHeightPoints = 10;
constexpr double kBaselinePoints = 9;
constexpr char kFontFamily[] = "DejaVu Sans Mono";

struct SurfaceCloser {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceCloser>;
using Context = std::unique_ptr<cairo_t, ContextCloser>;

cairo_status_t appendToString(void* closure, const unsigned char* data,
                              unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The advance of one glyph of the monospace font at size 1, measured once
// per document, so that the font is stretched to exactly the printer's
// character cell whatever font the system substitutes.
double glyphAdvance(cairo_t* cr) {
  cairo_set_font_size(cr, 1000);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, "M", &extents);
  return extents.x_advance > 0 ? extents.x_advance / 1000 : 0.6;
}

void describe(cairo_surface_t* surface, const PdfInfo& info) {
#if CAIRO_VERSION >= CAIRO_VERSION_ENCODE(1, 16, 0)
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                 info.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                 pdfCreator().c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                 base::timeText(info.created, 'T', ':').c_str());
#else
  (void)surface;
  (void)info;
#endif
}

struct PageGeometry {
  double width;   // points
  double height;  // points
  double scale;   // of the sheet
  double left;    // the sheet's top left corner on the page, points
  double top;
};

PageGeometry pageGeometry(PdfPaper paper) {
  constexpr double kSheetWidth = kPdfPageWidthInches * kPointsPerInch;
  constexpr double kSheetHeight = kPdfPageHeightInches * kPointsPerInch;
  if (paper == PdfPaper::kFanfold) {
    return {kSheetWidth, kSheetHeight, 1, 0, 0};
  }
  // The whole sheet, its 72 lines and both side margins, within the
  // printable area, centred; the sheet is a little wider than A4's
  // proportions, so its width decides.
  double scale =
      std::min((kA4WidthPoints - 2 * kA4MarginPoints) / kSheetWidth,
               (kA4HeightPoints - 2 * kA4MarginPoints) / kSheetHeight);
  return {kA4WidthPoints, kA4HeightPoints, scale,
          (kA4WidthPoints - scale * kSheetWidth) / 2,
          (kA4HeightPoints - scale * kSheetHeight) / 2};
}

void drawRun(cairo_t* cr, const PrintRun& run, double advance) {
  double cell = run.charUnits() * kPointsPerUnit;
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, cell / advance, kGlyphHeightPoints);
  cairo_set_font_matrix(cr, &matrix);

  std::string utf8;
  for (char c : run.text) {
    utf8 += base::codePointToUtf8(
        base::cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  double x = kPdfLeftMarginInches * kPointsPerInch + run.x * kPointsPerUnit;
  double y = (run.line - 1) * kLinePoints + kBaselinePoints;

  cairo_glyph_t* glyphs = nullptr;
  int glyphCount = 0;
  cairo_text_cluster_t* clusters = nullptr;
  int clusterCount = 0;
  cairo_text_cluster_flags_t flags{};
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      cairo_get_scaled_font(cr), x, y, utf8.data(),
      static_cast<int>(utf8.size()), &glyphs, &glyphCount, &clusters,
      &clusterCount, &flags);
  if (status == CAIRO_STATUS_SUCCESS &&
      glyphCount == static_cast<int>(run.text.size())) {
    // Every character in its own cell, as the print head put it there,
    // however the font's advances are rounded.
    for (int i = 0; i < glyphCount; ++i) {
      glyphs[i].x = x + i * cell;
      glyphs[i].y = y;
    }
    cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()),
                           glyphs, glyphCount, clusters, clusterCount, flags);
  } else {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
  }
  cairo_glyph_free(glyphs);
  cairo_text_cluster_free(clusters);
}

}  // namespace

bool pdfSupported() { return true; }

std::optional<std::string> writePdf(const std::vector<PrintSheet>& sheets,
                                    const PdfInfo& info, PdfPaper paper) {
  std::string out;
  {
    PageGeometry page = pageGeometry(paper);
    Surface surface(cairo_pdf_surface_create_for_stream(
        appendToString, &out, page.width, page.height));
    describe(surface.get(), info);
    Context cr(cairo_create(surface.get()));
    // The drawing stays in the sheet's points; showing a page keeps the
    // transformation for the next.
    cairo_translate(cr.get(), page.left, page.top);
    cairo_scale(cr.get(), page.scale, page.scale);
    cairo_select_font_face(cr.get(), kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    double advance = glyphAdvance(cr.get());
    for (const PrintSheet& sheet : sheets) {
      for (const PrintRun& run : sheet.runs) drawRun(cr.get(), run, advance);
      cairo_show_page(cr.get());
    }
    if (sheets.empty()) cairo_show_page(cr.get());
    cairo_surface_finish(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace printer

// Fontconfig, which cairo asks for the font, keeps its configuration and
// font patterns until the process ends; they are not leaks of this program,
// and the sanitizer builds of the tests and of the program must not fail on
// them.
#if defined(__SANITIZE_ADDRESS__)
#define KASSABUCH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KASSABUCH_LEAK_CHECKED 1
#endif
#endif
#ifdef KASSABUCH_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

#else  // without cairo

namespace printer {

bool pdfSupported() { return false; }

std::optional<std::string> writePdf(const std::vector<PrintSheet>&,
                                    const PdfInfo&, PdfPaper) {
  return std::nullopt;
}

}  // namespace printer

#endif
