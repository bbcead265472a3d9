// The hidden holder of the sprite pictures: loaded on first access, never
// shown, and the same pictures every time it is loaded again.
#include "assets/frm_RGN_Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/sprites.h"
#include "base/arith.h"

namespace pelto {

namespace {

using assets::kSpriteFrames;

// Checks the life cycle of the form that holds the sprite pictures: tk::Get loads it on first
// access, tk::Unload drops it, and a later Get loads it anew. The fixture makes each test start
// and end with the form unloaded, since the loaded form is shared between tests. Listed looks for
// the form by address among those tk::Forms returns.
bool Listed(const tk::Form& form) {
  const std::vector<tk::Form*> forms = tk::Forms();
  return std::find(forms.begin(), forms.end(), &form) != forms.end();
}

class PictureForm : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tk::IsLoaded<frm_RGN_Picture>()); }
  // Get would load the form just to unload it again, so IsLoaded is asked first.
  void TearDown() override {
    if (tk::IsLoaded<frm_RGN_Picture>()) tk::Unload(tk::Get<frm_RGN_Picture>());
  }
};

TEST_F(PictureForm, FirstAccessLoadsItHidden) {
  frm_RGN_Picture& form = tk::Get<frm_RGN_Picture>();
  EXPECT_TRUE(tk::IsLoaded<frm_RGN_Picture>());
  EXPECT_TRUE(Listed(form));
  EXPECT_EQ(form.Name(), "frm_RGN_Picture");
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(&tk::Get<frm_RGN_Picture>(), &form);
}

TEST_F(PictureForm, HoldsTwelveImagesNamedAsTheArray) {
  frm_RGN_Picture& form = tk::Get<frm_RGN_Picture>();
  ASSERT_EQ(form.Controls().Count(), static_cast<std::size_t>(kSpriteFrames));
  for (int n = 0; n < kSpriteFrames; ++n) {
    const std::string name = "pPicture(" + std::to_string(n) + ")";
    // Comparing addresses shows that the name and the index lead to the same control, not to two
    // equal ones.
    EXPECT_EQ(&form.Controls().Find<tk::Image>(name), &form.pPicture(n)) << name;
    EXPECT_EQ(form.pPicture(n).Name(), name);
  }
}

TEST_F(PictureForm, EachImageHoldsItsFramesBuiltInPicture) {
  frm_RGN_Picture& form = tk::Get<frm_RGN_Picture>();
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    // The expected picture is decoded straight from the built-in bytes, without going through the
    // form.
    const tk::Bitmap expected = assets::DecodeBmp(assets::SpriteBmp(n));
    const tk::Bitmap& got = form.pPicture(n).Picture();
    EXPECT_EQ(got.width, 27);
    EXPECT_EQ(got.height, 35);
    EXPECT_EQ(got.argb, expected.argb);
  }
}

TEST_F(PictureForm, NoImageOutsideTheTwelveFrames) {
  frm_RGN_Picture& form = tk::Get<frm_RGN_Picture>();
  // -1 and 12 are the nearest indices on either side of 0 to 11.
  EXPECT_THROW(form.pPicture(-1), OutOfRangeError);
  EXPECT_THROW(form.pPicture(12), OutOfRangeError);
}

TEST_F(PictureForm, ReloadingGivesTheSamePictures) {
  // The bitmaps are held by value, so they remain usable after the form they came from is
  // unloaded.
  std::vector<tk::Bitmap> before;
  for (int n = 0; n < kSpriteFrames; ++n)
    before.push_back(tk::Get<frm_RGN_Picture>().pPicture(n).Picture());

  EXPECT_TRUE(tk::Unload(tk::Get<frm_RGN_Picture>()));
  EXPECT_FALSE(tk::IsLoaded<frm_RGN_Picture>());

  frm_RGN_Picture& again = tk::Get<frm_RGN_Picture>();
  EXPECT_FALSE(again.Visible());
  for (int n = 0; n < kSpriteFrames; ++n) {
    const tk::Bitmap& p = again.pPicture(n).Picture();
    EXPECT_EQ(p.width, before[n].width) << n;
    EXPECT_EQ(p.height, before[n].height) << n;
    EXPECT_EQ(p.argb, before[n].argb) << n;
  }
}

}  // namespace

}  // namespace pelto
