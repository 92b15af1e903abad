/* Draws www/review.jpg, the review prompt's picture, with cairo + pango, saved by libjpeg.
 * Not part of the build; the JPEG is committed. Regenerate with:
 *   cc make_review_jpg.c -o /tmp/make_review_jpg $(pkg-config --cflags --libs pangocairo) -ljpeg
 *   /tmp/make_review_jpg review.jpg [preview.png]
 * The prompt's tap area is 120 units high, centred 110 units above the picture's bottom edge, so the
 * button is drawn there. */
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include <cairo.h>
#include <jpeglib.h>
#include <pango/pangocairo.h>

#define W 560
#define H 640

/* Draws centred markup whose layout box has its top edge, not its baseline, at y. The box is W -
   60 = 500 pixels wide and starts at x = 30, which leaves equal margins, so centring in the box
   also centres on the picture. */
static void text(cairo_t* cr, const char* markup, const char* font, double y, double r, double g, double b) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_width(layout, (W - 60) * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_markup(layout, markup, -1);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, 30, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

/* Only builds the path; the caller fills or strokes it. The four arcs run clockwise from the top
   right corner, and cairo joins each arc to the end of the one before with a straight line, which
   gives the sides. */
static void rounded(cairo_t* cr, double x, double y, double w, double h, double rad) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - rad, y + rad, rad, -G_PI / 2, 0);
    cairo_arc(cr, x + w - rad, y + h - rad, rad, 0, G_PI / 2);
    cairo_arc(cr, x + rad, y + h - rad, rad, G_PI / 2, G_PI);
    cairo_arc(cr, x + rad, y + rad, rad, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "review.jpg";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgb(bg, 0, 1.0, 0.93, 0.90);
    cairo_pattern_add_color_stop_rgb(bg, 1, 0.99, 0.82, 0.86);
    cairo_set_source(cr, bg);
    cairo_paint(cr);
    cairo_pattern_destroy(bg);

    rounded(cr, 16, 16, W - 32, H - 32, 28);
    cairo_set_source_rgb(cr, 1, 1, 1);
    /* Keeps the path so that the stroke below can outline the same shape; a plain fill would clear
       it. */
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 6);
    cairo_set_source_rgb(cr, 0.88, 0.38, 0.49);
    cairo_stroke(cr);

    /* five petals and a heart-coloured centre */
    for (int i = 0; i < 5; ++i) {
        /* Petals are 72 degrees apart. The quarter turn subtracted puts the first one straight up:
           i = 0 gives a centre of (280, 108). */
        double a = i * 2 * G_PI / 5 - G_PI / 2;
        cairo_arc(cr, W / 2 + 42 * cos(a), 150 + 42 * sin(a), 34, 0, 2 * G_PI);
        cairo_set_source_rgb(cr, 0.97, 0.66, 0.75);
        cairo_fill(cr);
    }
    /* Painted after the petals to cover the gap between them: their inner edges stop 42 - 34 = 8
       pixels from the middle, well inside this radius of 26. */
    cairo_arc(cr, W / 2, 150, 26, 0, 2 * G_PI);
    cairo_set_source_rgb(cr, 0.98, 0.82, 0.45);
    cairo_fill(cr);

    text(cr, "<b>喜欢《月影花环》吗？</b>", "Noto Sans CJK SC Bold 30", 236, 0.35, 0.23, 0.18);
    text(cr, "请在商店给我们写下评价吧！\n评价之后，花田的上限会增加到 <b>25</b> 朵。", "Noto Sans CJK SC 20", 300, 0.45,
         0.32, 0.26);

    /* the button sits where the tap area is: 120 high, centred 110 above the bottom edge */
    rounded(cr, 70, H - 110 - 50, W - 140, 100, 50);
    cairo_set_source_rgb(cr, 0.88, 0.38, 0.49);
    cairo_fill(cr);
    text(cr, "<b>去评价</b>", "Noto Sans CJK SC Bold 30", H - 110 - 24, 1, 1, 1);
    cairo_destroy(cr);
    /* Pending drawing must reach the image's memory before the pixels are read directly below. */
    cairo_surface_flush(s);
    if (argc > 2) cairo_surface_write_to_png(s, argv[2]); /* optional PNG preview */

    struct jpeg_compress_struct c;
    struct jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    FILE* f = fopen(out, "wb");
    if (!f) return 1;
    jpeg_stdio_dest(&c, f);
    c.image_width = W;
    c.image_height = H;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    /* Takes its settings from the input colour space, so that has to be set first; the quality
       then overrides part of these defaults. */
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 88, TRUE);
    jpeg_start_compress(&c, TRUE);
    unsigned char* row = malloc(W * 3);
    unsigned char* data = cairo_image_surface_get_data(s);
    /* Rows are stepped by cairo's stride, which may include padding beyond the pixels themselves. */
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < H; ++y) {
        unsigned int* px = (unsigned int*)(data + y * stride);
        for (int x = 0; x < W; ++x) {
            /* Each pixel is one native-endian 32-bit word with red in bits 16 to 23, so shifting
               works whatever the byte order: 0x00E0617D gives E0, 61, 7D. */
            row[x * 3] = (px[x] >> 16) & 255;
            row[x * 3 + 1] = (px[x] >> 8) & 255;
            row[x * 3 + 2] = px[x] & 255;
        }
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    /* Writes out what the compressor still buffers, so it must come before fclose. */
    jpeg_finish_compress(&c);
    fclose(f);
    jpeg_destroy_compress(&c);
    free(row);
    cairo_surface_destroy(s);
    return 0;
}
