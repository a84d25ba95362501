#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

// A frame's drawing, kept rather than sent to SDL at once, so that it can be compared with the
// last frame's and replayed only where the two differ. The calls mirror SDL's (and the state
// they read: a texture's colour, alpha and blend mode, the draw colour and blend, the clip).
// Outside recording (a plate being put together into its own texture) calls go to SDL at once.
class DrawList {
public:
    // What one renderer or UI graphic drew: its ops and a hash over them.
    struct Item {
        const void* id;
        uint64_t hash;
        uint32_t firstOp, opCount;
    };
    struct Op {
        enum class Kind : uint8_t { Copy, CopyEx, Geometry, Fill } kind;
        SDL_Texture* texture = nullptr;
        SDL_Rect src{};
        bool hasSrc = false;
        bool hasDst = false;  // false: the whole target
        bool hasCentre = false;
        bool clipped = false;
        SDL_FRect dst{};
        SDL_Color colour{255, 255, 255, 255};  // the texture's colour and alpha, or the draw colour
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        double angle = 0;
        SDL_FPoint centre{};
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        uint32_t first = 0, count = 0;  // vertices or rectangles in the list's pools
        SDL_Rect clip{};
        // Every pixel the op may touch, and whether it touches the same pixels with the same
        // values however a clip cuts it (a whole-pixel copy at its own size, a whole-pixel fill).
        SDL_Rect bounds{};
        bool exact = false;
    };

    explicit DrawList(SDL_Renderer* renderer) : renderer_(renderer) {}

    SDL_Renderer* renderer() const { return renderer_; }
    // Forgets what was recorded and starts a frame of `width` x `height` pixels.
    void Begin(int width, int height);
    bool recording() const { return recording_; }
    // Ops from here on belong to the renderer or graphic `id`.
    void BeginItem(const void* id);

    void SetClip(const SDL_Rect* clip);
    void SetDrawColor(SDL_Color colour);
    void SetDrawBlend(SDL_BlendMode blend);
    SDL_BlendMode drawBlend() const { return drawBlend_; }
    void Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst);
    void CopyEx(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, double angle, const SDL_FPoint* centre,
                SDL_RendererFlip flip);
    void Geometry(const SDL_Vertex* vertices, int count);
    void FillRects(const SDL_FRect* rects, int count);

    // Sends the recorded ops to SDL; with `within`, only what falls in it, cut to it.
    void Replay(const SDL_Rect* within) const;

    const std::vector<Item>& items() const { return items_; }
    const std::vector<Op>& ops() const { return ops_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Draws at once while it lives, as when a plate is put together into its own texture.
    class Immediate {
    public:
        explicit Immediate(DrawList& list) : list_(list), was_(list.recording_) { list_.recording_ = false; }
        ~Immediate() { list_.recording_ = was_; }
        Immediate(const Immediate&) = delete;
        Immediate& operator=(const Immediate&) = delete;

    private:
        DrawList& list_;
        bool was_;
    };

private:
    void Add(Op op, SDL_Rect bounds);
    void Send(const Op& op) const;

    SDL_Renderer* renderer_;
    bool recording_ = false;
    int width_ = 1, height_ = 1;
    bool clipped_ = false;
    SDL_Rect clip_{};
    SDL_Color drawColour_{0, 0, 0, 255};
    SDL_BlendMode drawBlend_ = SDL_BLENDMODE_BLEND;
    std::vector<Item> items_;
    std::vector<Op> ops_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<SDL_FRect> rects_;
};

}  // namespace engine
