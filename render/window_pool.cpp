// SPDX-License-Identifier: GPL-2.0-or-later
// The window pool, window chunks and the back buffer. The pool keeps the DOS
// program's byte accounting exactly (40 bytes per record plus 2 per row, 16-bit
// release check), while the records themselves stay host records.
#include "render/window_pool.h"

#include <cstring>

#include "platform/video.h"
#include "render/raster_2d.h"
#include "render/render_hooks.h"
#include "render/shape_blit.h"
#include "runtime/fatal.h"
#include "runtime/mmgr.h"

// The pool's bytes, held as 16-bit words. A window's row table starts at byte offset record_offset
// + WND_RECORD_BYTES, halved to index the words. next_wnd_def is the byte offset of the first free
// byte.
uint16_t wnd_defs[WND_POOL_BYTES / 2];
uint16_t next_wnd_def;
// Live windows form a stack: slots below wnd_count are in use, and each slot's byte offset in the
// pool is kept alongside it.
sprite wnd_records[WND_POOL_MAX_WINDOWS];
uint16_t wnd_record_offsets[WND_POOL_MAX_WINDOWS];
uint16_t wnd_count;
sprite* mcga_backbuffer_sprite;

// Guarantees that every record slot, each with at least a one-row table, fits the pool's bytes.
static_assert(WND_POOL_MAX_WINDOWS * (WND_RECORD_BYTES + 2) <= WND_POOL_BYTES);

namespace {

const char* const WINDOW_CHUNK_NAME = "MCGA WINDOW";

// Searches only the live slots, so a record that was already released gives -1.
int pool_slot_of(const sprite* window)
{
    for (int i = 0; i < wnd_count; ++i)
        if (window == &wnd_records[i]) return i;
    return -1;
}

} // namespace

void window_pool_clear()
{
    std::memset(wnd_defs, 0, sizeof wnd_defs);
    next_wnd_def = 0;
    wnd_count = 0;
}

sprite* sprite_make_wnd(int16_t width, int16_t height)
{
    // The product is taken in 32 bits because it overflows 16 bits: 320 x 200 = 64000.
    const int32_t pixels = static_cast<int32_t>(width) * height;
    // Mend: the DOS program made any size; a window must fit its page (header
    // and pixels) and have at least one pixel, else rows would alias.
    if (width < 1 || height < 1 || pixels > static_cast<int32_t>(WND_MAX_PIXELS))
        fatal_error("Window of %d x %d pixels does not fit one page\r\n", width, height);
    // The size in 16-byte paragraphs, with room for the header. For 320 x 200: (64000 + 16) >> 4 =
    // 4001, plus 1 gives 4002.
    const uint16_t paragraphs = as_u16(((static_cast<uint32_t>(pixels) + 16u) >> 4) + 1u);
    uint8_t* chunk = mmgr_alloc_pages(WINDOW_CHUNK_NAME, paragraphs);
    const page_ref image = render_page_ref(chunk);
    shape_header_set_word(image, SHAPE2D_WIDTH, static_cast<uint16_t>(width));
    shape_header_set_word(image, SHAPE2D_HEIGHT, static_cast<uint16_t>(height));
    shape_header_set_word(image, SHAPE2D_ANCHOR_X, 0);
    shape_header_set_word(image, SHAPE2D_ANCHOR_Y, 0);
    shape_header_set_word(image, SHAPE2D_POS_X, 0);
    shape_header_set_word(image, SHAPE2D_POS_Y, 0);

    // The pool charge is the record plus 2 bytes per row. For height 200 that is WND_RECORD_BYTES
    // + 400.
    const uint32_t needed = WND_RECORD_BYTES + 2u * static_cast<uint32_t>(height);
    if (next_wnd_def + needed > WND_POOL_BYTES || wnd_count >= WND_POOL_MAX_WINDOWS)
        fatal_error("windowdef - OUT OF ROW TABLE SPACE\r");
    const uint16_t record_offset = next_wnd_def;
    uint16_t* rows = &wnd_defs[(record_offset + WND_RECORD_BYTES) / 2];
    // Row i starts i * width bytes past the header. The offset is kept in 16 bits.
    for (int16_t i = 0; i < height; ++i) rows[i] = as_u16(image.offset + SHAPE2D_HEADER_BYTES + i * width);

    sprite& s = wnd_records[wnd_count];
    s.bitmap = {dos_memory_pointer_segment(chunk), image.offset};
    s.row_offsets = rows;
    s.row_count = static_cast<uint16_t>(height);
    s.clip_left = 0;
    s.clip_right = width;
    s.clip_top = 0;
    s.clip_bottom = height;
    s.pitch = static_cast<uint16_t>(width);
    s.width = width;
    s.clip3d_left = 0;
    s.clip3d_right = static_cast<uint16_t>(width);
    // The offset is kept so that a release can check that this window ends exactly at
    // next_wnd_def.
    wnd_record_offsets[wnd_count] = record_offset;
    ++wnd_count;
    next_wnd_def = as_u16(record_offset + needed);
    return &s;
}

uint8_t* sprite_window_image(const sprite* window)
{
    return render_page(window->bitmap.seg) + window->bitmap.off;
}

void sprite_free_wnd(sprite* window)
{
    // Mend: a record that is not in the pool cannot be the newest window.
    const int slot = window == nullptr ? -1 : pool_slot_of(window);
    if (slot < 0) fatal_error("Window Released Out of Order\r\n");
    uint8_t* image = sprite_window_image(window);
    const uint16_t height = shape_header_word(render_page_ref(image), SHAPE2D_HEIGHT);
    const uint16_t span = as_u16(WND_RECORD_BYTES + 2 * height);
    // Only the newest window can be released: its record plus row table must end at next_wnd_def,
    // compared in 16 bits. Setting wnd_count to its slot then pops it.
    if (as_u16(wnd_record_offsets[slot] + span) != next_wnd_def) fatal_error("Window Released Out of Order\r\n");
    next_wnd_def = as_u16(next_wnd_def - span);
    wnd_count = static_cast<uint16_t>(slot);
    // The hook forgets the page before its memory goes back to the manager.
    render_hooks.hires_forget(render_page(window->bitmap.seg));
    mmgr_release(image);
}

void sprite_select_mcga_backbuffer()
{
    // The back buffer is made on first use as a full-screen window, and it stays in the pool
    // afterwards.
    if (mcga_backbuffer_sprite == nullptr) mcga_backbuffer_sprite = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    sprite_select_target(mcga_backbuffer_sprite);
}

void sprite_present_mcga_backbuffer()
{
    if (mcga_backbuffer_sprite == nullptr) mcga_backbuffer_sprite = sprite_make_wnd(SCREEN_WIDTH, SCREEN_HEIGHT);
    sprite_select_screen();
    sprite_putimage(sprite_window_image(mcga_backbuffer_sprite));
    sdl3_video_present();
}

void window_pool_reset()
{
    window_pool_clear();
    // After this, the back-buffer pointer is null, so the next select or present makes a new back
    // buffer.
    for (auto& r : wnd_records) r = sprite{};
    std::memset(wnd_record_offsets, 0, sizeof wnd_record_offsets);
    mcga_backbuffer_sprite = nullptr;
}
