// RWCollectable and the factory: registration, creation by id and name, object header, and
// restoring from short or corrupt input without crash or leak.
#include <gtest/gtest.h>
#include <rw/collect.h>
#include <rw/cstring.h>
#include <rw/rwerr.h>
#include <rw/rwfile.h>
#include <rw/vstream.h>
#include <testing/Golden.h>
#include <testing/Paths.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A persisted class as the descriptor classes write one: own part, a version word, an int and
// a string.
class Sample : public RWCollectable {
  RW_DECLARE_COLLECTABLE(Sample)
 public:
  Sample() { ++live; }
  Sample(const Sample& o) : RWCollectable(o), value(o.value), text(o.text) { ++live; }
  ~Sample() override { --live; }

  RWspace binaryStoreSize() const override {
    return RWCollectable::binaryStoreSize() + 2 + 4 + text.binaryStoreSize();
  }
  void saveGuts(RWFile& f) const override {
    RWCollectable::saveGuts(f);
    f.Write(static_cast<unsigned short>(1));
    f.Write(value);
    text.saveOn(f);
  }
  void restoreGuts(RWFile& f) override {
    RWCollectable::restoreGuts(f);
    unsigned short version = 0;
    f.Read(version);
    f.Read(value);
    text.restoreFrom(f);
  }
  void saveGuts(RWvostream& s) const override {
    RWCollectable::saveGuts(s);
    s << static_cast<unsigned short>(1) << value;
    text.saveOn(s);
  }
  void restoreGuts(RWvistream& s) override {
    RWCollectable::restoreGuts(s);
    unsigned short version = 0;
    s >> version >> value;
    text.restoreFrom(s);
  }

  int value = 0;
  RWCString text;
  static int live;
};
int Sample::live = 0;
RW_DEFINE_COLLECTABLE(Sample, 1234)

RWCollectable* makeSample() { return new Sample; }

class CollectableTest : public ::testing::Test {
 protected:
  std::string path(const char* file) {
    return testing_paths::scratchFolder("rw_collect") + "\\" + file;
  }
  RWFactoryRegistration registration{makeSample, Sample::myAtom, "Sample"};
};

TEST_F(CollectableTest, FactoryCreatesByIdAndNameUntilRemoved) {
  EXPECT_TRUE(rwFactoryKnows(RWClassID(1234)));
  EXPECT_TRUE(rwFactoryKnows(RWStringID("Sample")));
  std::unique_ptr<RWCollectable> byId(rwCreateFromFactory(RWClassID(1234)));
  std::unique_ptr<RWCollectable> byName(rwCreateFromFactory(RWStringID("Sample")));
  ASSERT_NE(byId, nullptr);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byId->isA(), 1234);
  EXPECT_EQ(byName->isA(), 1234);
  EXPECT_EQ(rwCreateFromFactory(RWClassID(4321)), nullptr);
  EXPECT_EQ(rwCreateFromFactory(RWStringID("Other")), nullptr);

  // newSpecies and copy keep the class id
  static_cast<Sample*>(byId.get())->value = 9;
  std::unique_ptr<RWCollectable> fresh(byId->newSpecies());
  std::unique_ptr<RWCollectable> dup(byId->copy());
  EXPECT_EQ(fresh->isA(), 1234);
  EXPECT_EQ(static_cast<Sample*>(fresh.get())->value, 0);
  EXPECT_EQ(static_cast<Sample*>(dup.get())->value, 9);

  // Removal by id, then by name, as an unloading library does.
  rwRemoveFromFactory(RWClassID(1234));
  EXPECT_FALSE(rwFactoryKnows(RWClassID(1234)));
  EXPECT_TRUE(rwFactoryKnows(RWStringID("Sample")));
  rwRemoveFromFactory(RWStringID("Sample"));
  EXPECT_FALSE(rwFactoryKnows(RWStringID("Sample")));
  EXPECT_EQ(rwCreateFromFactory(RWClassID(1234)), nullptr);
}

TEST_F(CollectableTest, RegistrationObjectUndoesItselfAndKeepsEarlierEntry) {
  {
    RWFactoryRegistration second(makeSample, 77, "Seventy-seven");
    EXPECT_TRUE(rwFactoryKnows(RWClassID(77)));
  }
  EXPECT_FALSE(rwFactoryKnows(RWClassID(77)));
  EXPECT_FALSE(rwFactoryKnows(RWStringID("Seventy-seven")));

  // A second registration of a known id does not replace the first creator.
  rwAddToFactory([]() -> RWCollectable* { return nullptr; }, Sample::myAtom, "Sample");
  std::unique_ptr<RWCollectable> obj(rwCreateFromFactory(RWClassID(1234)));
  EXPECT_NE(obj, nullptr);
}

TEST_F(CollectableTest, BaseIdentityAndOwnPart) {
  Sample a, b;
  EXPECT_TRUE(a.isEqual(&a));
  EXPECT_FALSE(a.isEqual(&b)) << "equality is identity unless a class overrides it";
  EXPECT_EQ(a.compareTo(&a), 0);
  EXPECT_EQ(a.compareTo(&b), -b.compareTo(&a));
  EXPECT_EQ(a.RWCollectable::binaryStoreSize(), 0u);

  rw::MemoryOutStream out;
  a.RWCollectable::saveGuts(out);
  EXPECT_TRUE(out.bytes().empty()) << "the collectable's own part is empty";
}

TEST_F(CollectableTest, ObjectHeaderFormAndRoundTrip) {
  Sample s;
  s.value = -3;
  s.text = "hi";
  const std::string file = path("object.bin");
  {
    RWFile f(file.c_str(), "wb");
    s.recursiveSaveOn(f);
    RWCollectable::saveNil(f);
  }
  EXPECT_EQ(s.recursiveStoreSize(), 4u + 12u);
  EXPECT_TRUE(testing_golden::matchesFixture(
      testing_golden::readFile(file),
      testing_paths::sourcePath("platform/rw/tests/fixtures/object.bin")));

  RWFile f(file.c_str(), "rb");
  std::unique_ptr<RWCollectable> back(RWCollectable::recursiveRestoreFrom(f));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->isA(), 1234);
  EXPECT_EQ(static_cast<Sample*>(back.get())->value, -3);
  EXPECT_EQ(static_cast<Sample*>(back.get())->text, "hi");
  EXPECT_EQ(RWCollectable::recursiveRestoreFrom(f), nullptr) << "nil record";
  EXPECT_FALSE(f.Error());

  // Into an existing object, as an old table layout reads its columns.
  ASSERT_TRUE(f.SeekTo(0));
  Sample into;
  EXPECT_EQ(RWCollectable::recursiveRestoreFrom(f, &into), &into);
  EXPECT_EQ(into.value, -3);

  // The stream form is the same bytes.
  rw::MemoryOutStream out;
  s.recursiveSaveOn(out);
  RWCollectable::saveNil(out);
  const auto fileBytes = testing_golden::readFile(file);
  EXPECT_EQ(out.bytes(), std::string(fileBytes.begin(), fileBytes.end()));
  rw::MemoryInStream in(out.bytes());
  RWCollectable* obj = nullptr;
  RWCollectable::tryRecursiveRestore(in, obj);
  std::unique_ptr<RWCollectable> owned(obj);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(static_cast<Sample*>(obj)->text, "hi");
}

// Every prefix of a valid record, and records with a flipped tag, class id or string length.
TEST_F(CollectableTest, ShortOrCorruptInputFailsWithoutLeak) {
  Sample s;
  s.value = 5;
  s.text = "abc";
  rw::MemoryOutStream out;
  s.recursiveSaveOn(out);
  const std::string valid = out.bytes();  // 4 header + 2 + 4 + 4 + 3 = 17 bytes

  struct Case {
    std::string bytes;
    bool objectMade;  // whether tryRecursiveRestore gets as far as creating the object
  };
  std::vector<Case> cases;
  for (size_t n = 1; n < valid.size(); ++n) cases.push_back({valid.substr(0, n), n >= 4});
  auto flipped = [&](size_t at, char value) {
    std::string b = valid;
    b[at] = value;
    return b;
  };
  cases.push_back({flipped(0, 7), false});       // tag neither object nor nil
  cases.push_back({flipped(2, 0x35), false});    // class id unknown (0x0435)
  cases.push_back({flipped(10, '\x7f'), true});  // string length beyond the record
  cases.push_back({flipped(13, '\x80'), true});  // string length of 2 GiB

  const std::string file = path("bad.bin");
  const int before = Sample::live;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const Case& c = cases[k];
    ASSERT_TRUE(
        testing_golden::writeFile(file, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())));
    {
      RWFile f(file.c_str(), "rb");
      EXPECT_EQ(RWCollectable::recursiveRestoreFrom(f), nullptr);
      EXPECT_TRUE(f.Error());
    }
    {
      RWFile f(file.c_str(), "rb");
      RWCollectable* obj = reinterpret_cast<RWCollectable*>(1);
      EXPECT_THROW(RWCollectable::tryRecursiveRestore(f, obj), RWExternalErr);
      EXPECT_EQ(obj != nullptr, c.objectMade) << "the object read so far goes to the caller";
      delete obj;
    }
    {
      rw::MemoryInStream in(c.bytes);
      EXPECT_EQ(RWCollectable::recursiveRestoreFrom(in), nullptr);
      EXPECT_TRUE(in.fail());
    }
    EXPECT_EQ(Sample::live, before) << "no object left behind";
  }
  {  // a known class that is not the target's
    ASSERT_TRUE(testing_golden::writeFile(file, std::vector<uint8_t>(valid.begin(), valid.end())));
    class Other : public RWCollectable {
     public:
      RWClassID isA() const override { return 999; }
    } other;
    RWFile f(file.c_str(), "rb");
    EXPECT_EQ(RWCollectable::recursiveRestoreFrom(f, &other), nullptr);
    EXPECT_TRUE(f.Error());
  }
}

}  // namespace
