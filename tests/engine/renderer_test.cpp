/*
 * Checks what the renderer draws by placing shapes and pictures at known coordinates and sampling
 * pixels just inside and just outside their expected edges. Most tests build a tree under root_,
 * render it, and compare colours with near(). The captures and the screenshot are instead written
 * to disk, decoded again and checked there. The letterbox test opens the renderer itself in
 * several sizes, and the last test needs no renderer at all.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "eng/image_object.h"
#include "eng/shapes.h"
#include "eng/text_object.h"
#include "render_fixture.h"

namespace {

using eng::Color;
using eng::Json;
using testfx::near;

// Also what an untouched pixel reads, so comparing with it means that nothing was drawn there.
const Color kBlack{0, 0, 0, 255};
const Color kRed{255, 0, 0, 255};
const Color kGreen{0, 255, 0, 255};
const Color kBlue{0, 0, 255, 255};

class RendererTest : public testfx::OffscreenTest {};

TEST_F(RendererTest, RectFillsItsAreaAndAlphaMultipliesDownTheTree) {
    auto rect = eng::RectShape::create(100, 200, 50, 40);
    rect->fill = kRed;
    root_->insert(rect);
    auto group = eng::Group::create();
    group->alpha = 0.5f;
    auto faded = eng::RectShape::create(300, 300, 20, 20);
    faded->fill = kRed;
    faded->alpha = 0.5f;  // 0.25 in all
    group->insert(faded);
    root_->insert(group);
    auto hidden = eng::RectShape::create(400, 400, 20, 20);
    hidden->isVisible = false;
    root_->insert(hidden);
    render();

    // The rectangle covers x 100 to 150 and y 200 to 240. The samples sit a pixel or so on either
    // side of those edges, which would show an area that is shifted or too large.
    EXPECT_TRUE(near(at(101, 201), kRed));
    EXPECT_TRUE(near(at(149, 239), kRed));
    EXPECT_TRUE(near(at(99, 220), kBlack));
    EXPECT_TRUE(near(at(151, 220), kBlack));
    EXPECT_TRUE(near(at(125, 241), kBlack));
    // 255 x 0.5 x 0.5 is about 64 over black: the group's alpha multiplies the child's.
    EXPECT_TRUE(near(at(310, 310), Color{64, 0, 0, 255}));
    EXPECT_TRUE(near(at(410, 410), kBlack));

    // A second render must pick up the new group alpha. The child's own 0.5 remains, which gives
    // 128.
    group->alpha = 1;
    render();
    EXPECT_TRUE(near(at(310, 310), Color{128, 0, 0, 255}));
}

TEST_F(RendererTest, RotatedAndScaledRectCoversTheTransformedArea) {
    // 100 x 20 bar centred at (320, 500), turned a quarter: it stands 20 wide and 100 tall.
    auto bar = eng::RectShape::create(270, 490, 100, 20);
    bar->fill = kGreen;
    // Moves the reference point to the centre without moving the bar, so it turns about (320,
    // 500). Turned about its top left corner, it would land elsewhere.
    bar->setReferencePoint(0.5f, 0.5f);
    bar->rotation = 90;
    root_->insert(bar);
    // Scaled by its parent group.
    auto group = eng::Group::create();
    group->xScale = 2;
    group->yScale = 3;
    // The group's scale applies to the child's position as well as its size: x 10 becomes 20 and y
    // 10 becomes 30.
    auto small = eng::RectShape::create(10, 10, 10, 10);  // 20..40 x 30..60 on screen
    small->fill = kBlue;
    group->insert(small);
    root_->insert(group);
    render();

    // The turned bar covers x 310 to 330 and y 450 to 550, so these two points lie close to its
    // ends.
    EXPECT_TRUE(near(at(320, 455), kGreen));
    EXPECT_TRUE(near(at(320, 545), kGreen));
    EXPECT_TRUE(near(at(280, 500), kBlack));  // inside the unrotated bar, outside the turned one
    EXPECT_TRUE(near(at(360, 500), kBlack));
    EXPECT_TRUE(near(at(320, 560), kBlack));

    EXPECT_TRUE(near(at(21, 31), kBlue));
    EXPECT_TRUE(near(at(39, 59), kBlue));
    EXPECT_TRUE(near(at(41, 45), kBlack));
    EXPECT_TRUE(near(at(30, 61), kBlack));

    bar->rotation = 45;  // a diamond-ish bar: its centre is covered, the box corner is not
    render();
    EXPECT_TRUE(near(at(320, 500), kGreen));
    // Positive angles turn clockwise on screen, so the bar runs down to the right. This point is
    // about 42 from the centre along the bar, within its half length of 50. The mirrored point
    // below is 42 across it, far beyond the half height of 10.
    EXPECT_TRUE(near(at(350, 530), kGreen));
    EXPECT_TRUE(near(at(350, 470), kBlack));
}

TEST_F(RendererTest, ClippedGroupDrawsOnlyInsideItsRectangle) {
    auto outer = eng::Group::create();
    outer->x = 100;
    outer->y = 100;
    // A clip is given as edges in the group's own coordinates. With the group at (100, 100), this
    // one covers 100 to 300 by 100 to 200 on screen.
    outer->clip = eng::Bounds{0, 0, 200, 100};
    auto inner = eng::Group::create();
    // On screen this is 150 to 500 by 50 to 150, so the overlap with the outer clip is 150 to 300
    // by 100 to 150. The rectangle below is larger than both, so the clips alone shape the result.
    inner->clip = eng::Bounds{50, -50, 400, 50};  // nested: both clips apply
    auto big = eng::RectShape::create(-100, -100, 600, 400);
    big->fill = kRed;
    inner->insert(big);
    outer->insert(inner);
    root_->insert(outer);
    // It lies outside both clips, so it shows up only if they were undone after the group was
    // drawn.
    auto after = eng::RectShape::create(0, 0, 20, 20);  // drawn after the clipped group: not clipped
    after->fill = kBlue;
    root_->insert(after);
    render();
    EXPECT_TRUE(near(at(160, 110), kRed));
    EXPECT_TRUE(near(at(295, 145), kRed));
    EXPECT_TRUE(near(at(140, 110), kBlack));  // left of the inner clip
    EXPECT_TRUE(near(at(160, 160), kBlack));  // below the inner clip
    EXPECT_TRUE(near(at(310, 110), kBlack));  // right of the outer clip
    EXPECT_TRUE(near(at(160, 90), kBlack));   // above the outer clip
    EXPECT_TRUE(near(at(10, 10), kBlue));
}

TEST_F(RendererTest, RoundedRectCircleAndStroke) {
    auto rounded = eng::RoundedRect::create(100, 100, 200, 100, 30);
    rounded->fill = kRed;
    root_->insert(rounded);
    auto circle = eng::Circle::create(400, 600, 50);
    circle->fill = kBlue;
    circle->stroke = kGreen;
    // With a radius of 50 the stroke runs from 47 to 53 from the centre. The samples at 50 and 52
    // therefore hit it, and the one at 56 is past it.
    circle->strokeWidth = 6;  // 3 inside, 3 outside the edge
    root_->insert(circle);
    auto framed = eng::RectShape::create(100, 800, 100, 100);
    framed->fill = Color{0, 0, 0, 0};
    framed->stroke = kRed;
    framed->strokeWidth = 4;
    root_->insert(framed);
    render();

    EXPECT_TRUE(near(at(200, 150), kRed));
    EXPECT_TRUE(near(at(102, 150), kRed));      // the straight left edge
    // The corner's arc is centred at (130, 130) with radius 30. This point is 27 away in both
    // directions, about 38 in all, so it falls outside.
    EXPECT_TRUE(near(at(103, 103), kBlack));    // cut off by the corner's curve
    EXPECT_TRUE(near(at(297, 197), kBlack));
    EXPECT_TRUE(near(at(400, 600), kBlue));     // circle anchored at its centre
    EXPECT_TRUE(near(at(400, 560), kBlue));
    EXPECT_TRUE(near(at(400, 650), kGreen));    // on the edge: the stroke
    EXPECT_TRUE(near(at(400, 652), kGreen));
    EXPECT_TRUE(near(at(400, 656), kBlack));
    EXPECT_TRUE(near(at(440, 640), kBlack));    // inside the circle's box, outside the circle
    // The stroke of 4 is centred on the edge at 100 and reaches x 102, so this sample is still in
    // it.
    EXPECT_TRUE(near(at(101, 850), kRed));
    EXPECT_TRUE(near(at(150, 850), kBlack));    // transparent fill
    // 400 - 50: the bounds come from the radius and leave out the 3 units of stroke outside it.
    EXPECT_FLOAT_EQ(circle->contentBounds().xMin, 350);
}

TEST_F(RendererTest, ImageAtTopLeftWithNaturalOrRequestedSizeAndTint) {
    // Two colours make turning, mirroring and stretching visible, since each moves the border
    // between red and blue or swaps the sides.
    testfx::writePng(dir_ / "res" / "half.png", 40, 20, kRed, kBlue);
    auto image = eng::ImageObject::create("half.png", eng::Folder::Resource, 100, 100);
    ASSERT_TRUE(image->isLoaded());
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 20);
    root_->insert(image);
    // The picture is stretched to 200 x 50, so the colours meet at x 200. The samples at 190 and
    // 210 lie on either side.
    auto stretched = eng::ImageObject::create("half.png", eng::Folder::Resource, 100, 300, 200, 50);
    root_->insert(stretched);
    auto tinted = eng::ImageObject::create("half.png", eng::Folder::Resource, 100, 500);
    // The tint multiplies each channel, so 255 becomes 128. Over black that looks like half
    // opacity, which is why both are tried.
    tinted->tint = Color{128, 128, 128, 255};
    root_->insert(tinted);
    auto faded = eng::ImageObject::create("half.png", eng::Folder::Resource, 300, 500);
    faded->alpha = 0.5f;
    root_->insert(faded);
    auto turnedFaded = eng::ImageObject::create("half.png", eng::Folder::Resource, 400, 500);
    turnedFaded->alpha = 0.5f;
    // Turning about the centre keeps the picture in its box from 400 to 440. The default top left
    // point would swing it out to the other side.
    turnedFaded->setReferencePoint(0.5f, 0.5f);
    turnedFaded->rotation = 180;  // upside down: blue on the left
    root_->insert(turnedFaded);
    auto mirrored = eng::ImageObject::create("half.png", eng::Folder::Resource, 300, 100);
    mirrored->setReferencePoint(0.5f, 0.5f);
    // Mirrored about its centre, it stays in x 300 to 340 with its sides swapped.
    mirrored->xScale = -1;
    root_->insert(mirrored);
    render();

    EXPECT_TRUE(near(at(101, 101), kRed));
    EXPECT_TRUE(near(at(138, 118), kBlue));
    EXPECT_TRUE(near(at(141, 110), kBlack));
    EXPECT_TRUE(near(at(102, 302), kRed));
    EXPECT_TRUE(near(at(190, 349), kRed));
    EXPECT_TRUE(near(at(210, 301), kBlue));
    EXPECT_TRUE(near(at(298, 348), kBlue));
    EXPECT_TRUE(near(at(301, 325), kBlack));
    EXPECT_TRUE(near(at(105, 505), Color{128, 0, 0, 255}));
    EXPECT_TRUE(near(at(135, 515), Color{0, 0, 128, 255}));
    EXPECT_TRUE(near(at(305, 505), Color{128, 0, 0, 255}));
    EXPECT_TRUE(near(at(405, 505), Color{0, 0, 128, 255}));
    EXPECT_TRUE(near(at(435, 515), Color{128, 0, 0, 255}));
    EXPECT_TRUE(near(at(302, 110), kBlue));  // mirrored: blue on the left
    EXPECT_TRUE(near(at(338, 110), kRed));

    // The description gives the file name as it was passed in, not the full path, and the folder
    // as a lower-case word.
    Json out;
    image->describe(out);
    EXPECT_EQ(out["image"], "half.png");
    EXPECT_EQ(out["folder"], "resource");
}

TEST_F(RendererTest, AdditivePictureAddsItsLightToWhatLiesBelow) {
    testfx::writePng(dir_ / "res" / "spark.png", 40, 20, kRed, kRed);
    auto ground = eng::RectShape::create(0, 0, 640, 200);
    ground->fill = Color{0, 128, 0, 255};
    root_->insert(ground);
    auto covering = eng::ImageObject::create("spark.png", eng::Folder::Resource, 100, 100);
    // Normal blending at half opacity also halves the ground: red 255 x 0.5 = 128 and green 128 x
    // 0.5 = 64. The additive copy has the same red but leaves the green at 128.
    covering->alpha = 0.5f;
    root_->insert(covering);
    auto adding = eng::ImageObject::create("spark.png", eng::Folder::Resource, 300, 100);
    adding->alpha = 0.5f;
    adding->additive = true;
    root_->insert(adding);
    // The variable is reused for a third picture; the second lives on because the tree shares
    // ownership of it.
    adding = eng::ImageObject::create("spark.png", eng::Folder::Resource, 400, 100);
    adding->additive = true;
    adding->setReferencePoint(0.5f, 0.5f);
    adding->rotation = 30;  // the turned path blends the same way
    root_->insert(adding);
    render();
    EXPECT_TRUE(near(at(110, 110), Color{128, 64, 0, 255}, 6));  // normal: half red, half the green below
    EXPECT_TRUE(near(at(310, 110), Color{128, 128, 0, 255}, 6)); // added: the green stays whole
    // The centre of the turned picture, which stays covered at any angle. At full opacity red
    // reaches 255 and the green below is kept.
    EXPECT_TRUE(near(at(420, 110), Color{255, 128, 0, 255}, 6));
}

TEST_F(RendererTest, ImagesComeFromTheirFolderAndAChangedFileIsReadAgain) {
    // Both folders hold a file of the same name, so a picture remembered by name alone would show
    // one colour twice.
    testfx::writePng(dir_ / "doc" / "share.jpg.png", 10, 10, kRed, kRed);
    testfx::writePng(dir_ / "tmp" / "share.jpg.png", 10, 10, kBlue, kBlue);
    auto fromDocuments = eng::ImageObject::create("share.jpg.png", eng::Folder::Documents, 0, 0);
    auto fromTemporary = eng::ImageObject::create("share.jpg.png", eng::Folder::Temporary, 20, 0);
    root_->insert(fromDocuments);
    root_->insert(fromTemporary);
    render();
    EXPECT_TRUE(near(at(5, 5), kRed));
    EXPECT_TRUE(near(at(25, 5), kBlue));

    // The same file rewritten (a new capture, a new download) gives the new picture to new objects.
    std::filesystem::last_write_time(dir_ / "doc" / "share.jpg.png",
                                     std::filesystem::last_write_time(dir_ / "doc" / "share.jpg.png") -
                                         std::chrono::seconds(10));
    // The old file's time was set back ten seconds, so the rewritten one differs in time even
    // where the file system keeps coarse times.
    testfx::writePng(dir_ / "doc" / "share.jpg.png", 12, 12, kGreen, kGreen);
    auto again = eng::ImageObject::create("share.jpg.png", eng::Folder::Documents, 40, 0);
    // The new width of 12 shows that the file was read again, before anything is drawn.
    EXPECT_EQ(again->width(), 12);
    root_->insert(again);
    render();
    EXPECT_TRUE(near(at(45, 5), kGreen));
}

TEST_F(RendererTest, MissingPictureIsReportedOnceAndDrawsNothing) {
    // The capture covers both objects and both renders, so a warning repeated for each object or
    // each frame would raise the count.
    testing::internal::CaptureStderr();
    auto first = eng::ImageObject::create("Images/nowhere.png", eng::Folder::Resource, 0, 0);
    auto second = eng::ImageObject::create("Images/nowhere.png", eng::Folder::Resource, 10, 10, 50, 50);
    root_->insert(first);
    root_->insert(second);
    auto after = eng::RectShape::create(100, 100, 10, 10);
    after->fill = kRed;
    root_->insert(after);
    render();
    render();
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(first->isLoaded());
    // With no size requested and no picture to take one from, the width is 0.
    EXPECT_EQ(first->width(), 0);
    EXPECT_EQ(second->width(), 50);  // keeps the requested size for layout
    size_t count = 0;
    for (size_t at = err.find("nowhere.png"); at != std::string::npos; at = err.find("nowhere.png", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << err;
    // This point is inside the second object's 50 x 50 box at (10, 10): the size is kept for
    // layout, but nothing is drawn there.
    EXPECT_TRUE(near(this->at(30, 30), kBlack));
    EXPECT_TRUE(near(this->at(105, 105), kRed));  // the rest of the tree is still drawn

    // A file that is not a picture is reported the same way.
    testfx::writePng(dir_ / "res" / "ok.png", 4, 4, kRed, kRed);
    std::ofstream(dir_ / "res" / "broken.png") << "not a picture";
    testing::internal::CaptureStderr();
    auto broken = eng::ImageObject::create("broken.png");
    err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(broken->isLoaded());
    EXPECT_NE(err.find("broken.png"), std::string::npos);
}

TEST(Letterbox, TallAndWideScreensKeepTheWholeContentVisible) {
    struct Case {
        int w, h;
        float scale, actualW, actualH, originX, originY;
    };
    // The expected values follow one rule: the scale is the smaller of w / 640 and h / 1136, and
    // the actual size is the window divided by it. For 1280 x 1136 that is a scale of 1 and a
    // width of 1280, so the spare 640 splits into 320 on each side and x starts at -320. Spare
    // height goes below, so y starts at 0.
    const Case cases[] = {
        {640, 1136, 1.0f, 640, 1136, 0, 0},
        {320, 568, 0.5f, 640, 1136, 0, 0},
        {640, 1386, 1.0f, 640, 1386, 0, 0},       // taller: more height below, no bar
        {1280, 1136, 1.0f, 1280, 1136, -320, 0},  // wider: bands left and right
        {750, 1334, 750 / 640.0f, 640, 1334 * 640 / 750.0f, 0, 0},  // a phone: width-bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        // The renderer is opened again for each size without a close() in between, so opening has
        // to replace the previous state.
        ASSERT_TRUE(eng::renderer().openOffscreen(c.w, c.h));
        EXPECT_NEAR(eng::renderer().contentScale(), c.scale, 1e-4);
        EXPECT_NEAR(eng::renderer().actualContentWidth(), c.actualW, 1e-2);
        EXPECT_NEAR(eng::renderer().actualContentHeight(), c.actualH, 1e-2);
        EXPECT_NEAR(eng::renderer().screenOriginX(), c.originX, 1e-2);
        EXPECT_NEAR(eng::renderer().screenOriginY(), c.originY, 1e-2);
        // The window's corners tie the numbers together: the first maps to the origin, the
        // opposite one to the origin plus the actual size.
        eng::Vec2 corner = eng::renderer().windowToContent(0, 0);
        EXPECT_NEAR(corner.x, c.originX, 1e-2);
        EXPECT_NEAR(corner.y, c.originY, 1e-2);
        eng::Vec2 far = eng::renderer().windowToContent(static_cast<float>(c.w), static_cast<float>(c.h));
        EXPECT_NEAR(far.x, c.originX + c.actualW, 1e-2);
        EXPECT_NEAR(far.y, c.originY + c.actualH, 1e-2);
    }

    // Drawn: on a tall screen content y = 0 is the top pixel, and what is laid out down to the actual
    // height (a footer at the bottom) is on screen.
    ASSERT_TRUE(eng::renderer().openOffscreen(640, 1386));
    auto root = eng::Group::create();
    auto top = eng::RectShape::create(0, 0, 640, 10);
    top->fill = kRed;
    root->insert(top);
    // The actual height here is 1386, so the footer fills rows 1376 to 1385; the design height of
    // 1136 would leave it well above the bottom.
    auto footer = eng::RectShape::create(0, eng::renderer().actualContentHeight() - 10, 640, 10);
    footer->fill = kRed;
    root->insert(footer);
    eng::renderer().render(*root);
    // pixelAt() takes window pixels, not content coordinates. Row 0 is in the top band and row 12
    // is just below its 10 rows.
    EXPECT_TRUE(near(eng::renderer().pixelAt(5, 0).value(), kRed));
    EXPECT_TRUE(near(eng::renderer().pixelAt(5, 12).value(), kBlack));
    EXPECT_TRUE(near(eng::renderer().pixelAt(5, 1385).value(), kRed));
    // There is no fixture to do this here, so the test closes the renderer itself.
    eng::renderer().close();
}

TEST_F(RendererTest, CaptureToJpegHasTheObjectsSizeAndLooksLikeIt) {
    auto group = eng::Group::create();
    group->x = 50;
    group->y = 60;
    // The captured group's own alpha is ignored, while its children's alphas are applied. At 0 the
    // group would otherwise give a blank picture.
    group->alpha = 0;  // still fading in: the capture shows the group as it will look
    auto faded = eng::RectShape::create(0, 30, 10, 10);  // a child's own opacity still counts
    faded->fill = kRed;
    faded->alpha = 0.5f;
    group->insert(faded);
    auto left = eng::RectShape::create(0, 0, 60, 30);
    left->fill = kRed;
    auto right = eng::RectShape::create(60, 0, 60, 30);
    right->fill = kBlue;
    group->insert(left);
    group->insert(right);
    root_->insert(group);
    auto other = eng::RectShape::create(0, 0, 640, 1136);  // elsewhere in the tree: not captured
    other->fill = kGreen;
    // Inserted at index 0, it lies behind the group. Green in the picture would mean that the
    // whole tree was drawn, not just the group.
    root_->insert(0, other);

    auto file = dir_ / "doc" / "share.jpg";
    // No render() comes first: the capture draws the group by itself.
    ASSERT_TRUE(eng::renderer().captureToJpeg(*group, file));
    SDL_Surface* decoded = IMG_Load(file.string().c_str());
    ASSERT_NE(decoded, nullptr) << IMG_GetError();
    EXPECT_EQ(decoded->w, 120);
    // The two rectangles are 30 high, and the faded square below them reaches 40, which sets the
    // height. The width is 60 + 60.
    EXPECT_EQ(decoded->h, 40);
    // A decoded JPEG need not have four bytes per pixel, so it is converted before `pixel` indexes
    // it as uint32_t. The pitch is in bytes, hence the division by 4.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    auto pixel = [&](int x, int y) {
        Color c;
        uint32_t v = static_cast<uint32_t*>(rgba->pixels)[y * rgba->pitch / 4 + x];
        SDL_GetRGBA(v, rgba->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    };
    // JPEG is lossy, so the tolerance is wider and the samples stay away from the borders between
    // colours.
    EXPECT_TRUE(near(pixel(20, 15), kRed, 12));
    EXPECT_TRUE(near(pixel(100, 15), kBlue, 12));
    EXPECT_TRUE(near(pixel(4, 35), Color{128, 0, 0, 255}, 12));
    // No child covers this spot, and it comes out black, as JPEG has no transparency.
    EXPECT_TRUE(near(pixel(100, 35), kBlack, 12));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(decoded);

    // Cropped to an area (the screen, for a photo): only what lies inside it, from its corner.
    auto cropped = dir_ / "doc" / "cropped.jpg";
    // The area is given in screen content coordinates. The group covers 50 to 170 by 60 to 100,
    // and its overlap with 0 to 110 by 0 to 80 is 60 x 20.
    ASSERT_TRUE(eng::renderer().captureToJpeg(*group, cropped, 90, eng::Bounds{0, 0, 110, 80}));
    decoded = IMG_Load(cropped.string().c_str());
    ASSERT_NE(decoded, nullptr) << IMG_GetError();
    EXPECT_EQ(decoded->w, 60);
    EXPECT_EQ(decoded->h, 20);
    SDL_FreeSurface(decoded);

    auto empty = eng::Group::create();
    testing::internal::CaptureStderr();
    // A group without children has no area to capture, so the call fails and must not leave a file
    // behind.
    EXPECT_FALSE(eng::renderer().captureToJpeg(*empty, dir_ / "doc" / "empty.jpg"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "doc" / "empty.jpg"));
}

TEST_F(RendererTest, ScreenshotIsThePngOfTheLastFrame) {
    auto rect = eng::RectShape::create(0, 0, 320, 1136);
    rect->fill = kRed;
    root_->insert(rect);
    render();
    auto file = dir_ / "shot.png";
    ASSERT_TRUE(eng::renderer().saveScreenshot(file));
    SDL_Surface* decoded = IMG_Load(file.string().c_str());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->w, 640);
    EXPECT_EQ(decoded->h, 1136);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    uint32_t* px = static_cast<uint32_t*>(rgba->pixels);
    Color left, right;
    // Both samples are in the first row, so the index is simply x: 100 is inside the red half and
    // 500 is to the right of its edge at 320.
    SDL_GetRGBA(px[100], rgba->format, &left.r, &left.g, &left.b, &left.a);
    SDL_GetRGBA(px[500], rgba->format, &right.r, &right.g, &right.b, &right.a);
    EXPECT_TRUE(near(left, kRed));
    EXPECT_TRUE(near(right, kBlack));
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(decoded);
}

TEST(DisplayKinds, KindsAndDumpFacts) {
    EXPECT_EQ(eng::Group::create()->kind(), "group");
    EXPECT_EQ(eng::RectShape::create(0, 0, 1, 1)->kind(), "rect");
    EXPECT_EQ(eng::RoundedRect::create(0, 0, 1, 1, 1)->kind(), "roundedRect");
    EXPECT_EQ(eng::Circle::create(0, 0, 1)->kind(), "circle");
    EXPECT_EQ(eng::TextObject::create("a")->kind(), "text");
    EXPECT_EQ(eng::EmbossedText::create("a")->kind(), "embossedText");
    testing::internal::CaptureStderr();
    // The kind does not depend on loading: a missing picture still gives an image object. The
    // capture keeps its warning out of the log.
    EXPECT_EQ(eng::ImageObject::create("none.png")->kind(), "image");
    testing::internal::GetCapturedStderr();

    auto circle = eng::Circle::create(10, 10, 15);
    circle->setFillColor({216, 40, 60, 255});
    Json out;
    circle->describe(out);
    // The fill is described as four numbers in the order red, green, blue, alpha.
    EXPECT_EQ(out["fill"], Json::array({216, 40, 60, 255}));
    EXPECT_EQ(out["radius"], 15);
    // The width is the diameter, so setting 10 changes the radius from 15 to 5.
    circle->setWidth(10);
    EXPECT_FLOAT_EQ(circle->radius, 5);
}

} // namespace
