#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Scene.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::Component;
using engine::GameObject;

namespace {

class Plain : public Component {};
class Shape : public Component {};
class Square : public Shape {};

// Notes its tag when its memory goes (after every hook has run).
class Mortal : public Component {
public:
    Mortal(std::vector<std::string>& deleted, std::string tag) : deleted_(deleted), tag_(std::move(tag)) {}
    ~Mortal() override { deleted_.push_back(tag_); }

private:
    std::vector<std::string>& deleted_;
    std::string tag_;
};

using SceneLookupTest = testing_support::SceneTest;

// GetComponent remembers its answers per type; each change of the component
// list must show in the next answer, a remembered "none" included.
TEST_F(SceneLookupTest, GetComponentFollowsTheComponentList) {
    GameObject& o = scene().CreateObject("o");
    o.AddComponent<Plain>();
    EXPECT_EQ(o.GetComponent<Square>(), nullptr);
    EXPECT_EQ(o.GetComponent<Shape>(), nullptr);

    Square& first = o.AddComponent<Square>();
    EXPECT_EQ(o.GetComponent<Square>(), &first) << "a remembered none gives way to a new component";
    EXPECT_EQ(o.GetComponent<Shape>(), &first) << "found through its base";

    Square& second = o.AddComponent<Square>();
    EXPECT_EQ(o.GetComponent<Shape>(), &first) << "the first in component order";

    scene().Destroy(&first);
    EXPECT_EQ(o.GetComponent<Square>(), &first) << "still there until the end of the frame";
    RunFrame();
    EXPECT_EQ(o.GetComponent<Square>(), &second);
    EXPECT_EQ(o.GetComponent<Shape>(), &second);

    scene().Destroy(&second);
    RunFrame();
    EXPECT_EQ(o.GetComponent<Shape>(), nullptr);
    EXPECT_NE(o.GetComponent<Plain>(), nullptr);
}

// Objects leave the scene's list in any order; the others stay, and the dead
// are deleted oldest first whatever order they were destroyed in.
TEST_F(SceneLookupTest, DestroyedObjectsLeaveInAnyOrder) {
    std::vector<std::string> deleted;
    std::vector<GameObject*> objects;
    for (const char* tag : {"a", "b", "c", "d", "e"}) {
        GameObject& o = scene().CreateObject(tag);
        o.AddComponent<Mortal>(deleted, tag);
        objects.push_back(&o);
    }
    const size_t base = scene().objectCount();
    scene().Destroy(objects[3]);
    scene().Destroy(objects[0]);
    RunFrame();
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "d"}));
    EXPECT_EQ(scene().objectCount(), base - 2);
    for (const char* tag : {"b", "c", "e"}) EXPECT_NE(scene().Find(tag), nullptr) << tag;

    // A child goes with its parent; the last in the list and a newcomer too.
    GameObject& child = scene().CreateObject("child", objects[1]);
    child.AddComponent<Mortal>(deleted, "child");
    scene().Destroy(objects[4]);
    scene().Destroy(objects[1]);
    RunFrame();
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "d", "b", "e", "child"}));
    EXPECT_EQ(scene().objectCount(), base - 4);
    EXPECT_NE(scene().Find("c"), nullptr);
    scene().Destroy(objects[2]);
    RunFrame();
    EXPECT_EQ(scene().objectCount(), base - 5);
}

}  // namespace
