// Pictures and the routines on kept pictures: the brackets BGNPIC / ENDPIC
// around every output, the switch through which the kernel reaches the
// picture buffer, the buffer routines (ALOBUF, SELBUF, DATBUF), names for
// picking, visibility, priority, sensitivity, deletion and highlighting.
//
// States: no picture --BGNPIC--> open (kept or not, by the slot's storage
// mode and the retain switch) --ENDPIC, or any routine of class 2 or 3
// (code 72)--> no picture.
// What holds:
//  - a kept picture's record is opened before the region command 'B' and
//    closed after the driver answered 'E' with the words it used;
//  - names left open at the end of a picture are closed (code 161);
//  - at the end of every picture storing stops ('B' with all arguments 0).
#include <climits>

#include "base/message.h"
#include "graphics/graphics.h"
#include "graphics/internal/state.h"

namespace brx::graphics {
namespace {

// Returns a reference, so W(b, 1) = x writes straight into the block. Here word 1 is the link to
// another block, and block 0 ends a chain.
std::int32_t& W(BlockHandle b, int pos) { return graphics_state().heap.word(b, pos); }

}  // namespace

// BGNPIC asks this to open a record and PICEND asks it again to close one, so the answer must stay
// the same while a picture is open. RETAIN is a class 3 entry for that reason: the open picture
// ends before the switch changes. With kStoreAlways the retain switch has no say; kStoreByDevice
// gives false here because BGNPIC handles that mode by itself.
bool picture_kept_now() {
    const GraphicsState& s = graphics_state();
    const int mode = slot_storage_mode();
    return mode == kStoreAlways || ((mode == kStoreRetained || mode == kStorePickService) && s.retain == 1);
}

// The argument is a reference because operation 6 hands its result back through it; callers
// therefore need a variable even when the value is of no interest. Operation 1, used by BGNPIC,
// has no case of its own and reaches BUFBEG through the default, as does any other number not
// listed.
void storage_switch(int operation, int& argument) {
    switch (operation) {
        case 2: BUFEND(); break;
        case 3: BUFDEL(argument); break;
        case 4: BUFCLR(argument); break;
        case 5: call_pick_service(argument); break;
        case 6: argument = BUFOVF(); break;
        default: BUFBEG(argument); break;
    }
}

// Ends the picture in a fixed order: pending output, open names, the picture's end word, the
// record, and then the state and the region command. The record has to be closed while its picture
// is still the open one.
void PICEND() {
    GraphicsState& s = graphics_state();
    flush_collector();
    if (s.name_depth > 0) {
        const int depth = s.name_depth;
        // One message covers all open names, but each gets its own end word: with a depth of 2,
        // message 161 comes once and two zero name words go out, so begins and ends stay paired in
        // the output.
        ERRHND(161, depth);
        for (int i = 0; i < depth; ++i) EMITWD(kClsName, 0);
        s.name_depth = 0;
    }
    EMITWD(kClsPicture, 0);
    if (picture_kept_now()) {
        // Cleared first, so that an answer left from an earlier control call cannot be taken for
        // this picture's word count. BUFEND runs only after the driver was asked.
        s.ctl.answer = 0;
        SNDCTL(1, kCtlWordsUsed);
        int unused = 0;
        storage_switch(2, unused);
    }
    // Back to the state between pictures; a sensitivity set by LPSCTL thus lasts no longer than
    // the picture it was set in.
    s.pick_sensitivity = 1;
    s.open_record = 0;
    s.no_picture_mark = -1;
    s.open_picture = 0;
    s.pending_name = 0;
    clear_control();
    SNDCTL(6, kCtlRegion);
}

void BGNPIC(int picture) {
    guarded([&] {
        if (!ENTCHK(60, 2)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(picture, 1, kMaxPictureNumber);
        s.open_picture = picture;
        s.overflow_reported = false;
        // Viewport and window go out before the record is opened below. Values are interleaved by
        // axis, extent then centre, the same layout pick_view uses.
        if (s.viewport_dim > 0) {
            const std::array<float, 6> v = {s.vp_extent[0], s.vp_centre[0], s.vp_extent[1],
                                            s.vp_centre[1], s.vp_extent[2], s.vp_centre[2]};
            EMITPR_reals(kClsGeometry, kGeoViewport, v);
        }
        if (s.window_dim > 0) {
            const std::array<float, 6> w = {s.win_extent[0], s.win_centre[0], s.win_extent[1],
                                            s.win_centre[1], s.win_extent[2], s.win_centre[2]};
            EMITPR_reals(kClsGeometry, kGeoWindow, w);
        }
        // Starts from zeroed control words, since a region command with all arguments 0 means no
        // storing. A picture that is not kept leaves them that way.
        clear_control();
        const int mode = slot_storage_mode();
        if (picture_kept_now()) {
            if (s.storage_kind == 0) {
                ERRHND(53, picture);
            } else {
                int arg = picture;
                storage_switch(1, arg);
            }
        }
        // Must be set after clear_control and before the region command that carries it.
        if (mode == kStoreByDevice && s.retain == 1) s.ctl.arg(3) = 2;
        SNDCTL(6, kCtlRegion);
        EMITWD(kClsPicture, picture);
        if (mode == kStoreByDevice && s.retain == 1) {
            // When the device stores the picture itself, its answer is the only sign of failure: 0
            // means accepted, and any other value is used directly as the message number.
            s.ctl.answer = 0;
            SNDCTL(1, kCtlStatus);
            if (s.ctl.answer != 0) ERRHND(s.ctl.answer, picture);
        }
        // Nothing is known of the device's pen at the start of a picture, so the pen flag makes
        // the first draw send a move first. Line kind 1 counts as already sent, so the first line
        // kind command goes out only for another kind.
        s.no_picture_mark = 0;
        s.last_line_kind = 1;
        s.pen = true;
        s.size_l_changed = true;
        s.orientation_changed = true;
        s.font_changed = true;
        s.language_changed = true;
        // Slots count from 1 and the tables from 0: slot 1 uses index 0.
        const auto slot = static_cast<std::size_t>(s.current_slot - 1);
        if ((slot_word(3) & kCapColour) == 0 && s.grey[slot][1] != 0) {
            EMITOP(kClsAttribute, kAttrIntensity, s.grey[slot][1]);
        }
        s.colour = 1;
        s.user_point = {0.0f, 0.0f, 0.0f};
        // The user origin (0, 0, 0, 1) times the matrix is just its fourth row, elements 12 to 15,
        // so both current points describe the same place without a multiplication.
        s.device_point = {s.matrix[12], s.matrix[13], s.matrix[14], s.matrix[15]};
    });
}

void ENDPIC() {
    guarded([] {
        if (!ENTCHK(61, 0)) return;
        PICEND();
    });
}

void REDRAW() {
    guarded([] {
        if (!ENTCHK(18, 1)) return;
        EMITRD(2);
        EMITRD(0);
        SNDCTL(0, kCtlFlush);
    });
}

void BACDRW() {
    guarded([] {
        if (!ENTCHK(172, 2)) return;
        ERRHND(142, 0);
    });
}

// --- buffer routines ---

void ALOBUF(int n, int m, int k, int& handle) {
    guarded([&] {
        if (!ENTCHK(9, 3)) return;
        GraphicsState& s = graphics_state();
        s.buffer_mode = 2;
        set_argument(1);
        (void)ARGCHK(n, 500, INT_MAX);
        // The third argument is checked before the second because it decides whether the second
        // counts: with k = 0, m is not checked at all.
        set_argument(3);
        (void)ARGCHK(k, 0, INT_MAX);
        if (k > 0) {
            set_argument(2);
            (void)ARGCHK(m, 500, INT_MAX);
        }
        // The old list head is passed in as the new block's link, so the block becomes the head
        // only once it exists. On failure the list, the current block and the caller's handle stay
        // as they were.
        const BlockHandle b = make_buffer_block(n, m, k, s.list_head);
        if (b == 0) {
            ERRHND(194, 0);
            return;
        }
        s.list_head = b;
        s.current_block = b;
        s.storage_kind = 1;
        handle = b;
    });
}

void SELBUF(int handle) {
    guarded([&] {
        if (!ENTCHK(8, 3)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        if (s.buffer_mode == 0) {
            ERRHND(22, 0);
            return;
        }
        BlockHandle prev = 0;
        BlockHandle b = s.list_head;
        while (b != 0 && b != handle) {
            prev = b;
            b = W(b, 1);
        }
        if (b == 0) {
            ERRHND(22, 0);
            return;
        }
        // Moves the chosen block to the front. With a list A, B, C and C chosen, B takes over C's
        // link (0), C links to A, and the order becomes C, A, B. B must be relinked before C's own
        // link is overwritten. A block already at the head needs no change.
        if (prev != 0) {
            W(prev, 1) = W(b, 1);
            W(b, 1) = s.list_head;
            s.list_head = b;
        }
        s.storage_kind = 1;
        s.current_block = b;
    });
}

void INSCOL(int n) {
    guarded([&] {
        if (!ENTCHK(163, -1)) return;
        set_argument(1);
        graphics_state().inscol = ARGCHK(n, 0, 1);
    });
}

void RDRDWI(int window) {
    guarded([&] {
        if (!ENTCHK(405, 2)) return;
        GraphicsState& s = graphics_state();
        s.instr.words[0] = command_word(kClsDeviceWindow, 5, window);
        s.instr.word_count = 1;
        if (slot_storage_mode() == kStorePickService) {
            // The pick service is called directly with the instruction just built, in place of
            // SNDINS; the flush below follows on both paths.
            s.instr.status = kInstrDone;
            call_pick_service(kOpExecute);
        } else {
            SNDINS();
        }
        SNDCTL(0, kCtlFlush);
    });
}

void PRIPIC(int picture, int priority) {
    guarded([&] {
        if (!ENTCHK(62, 1)) return;
        BUFATR(picture, priority, 8);
    });
}

void RETAIN(int n) {
    guarded([&] {
        if (!ENTCHK(166, 3)) return;
        set_argument(1);
        graphics_state().retain = ARGCHK(n, 0, 1);
    });
}

void LPSCTL(int n) {
    guarded([&] {
        if (!ENTCHK(180, 0)) return;
        set_argument(1);
        graphics_state().pick_sensitivity = ARGCHK(n, 0, 1);
        EMITOP(kClsAttribute, kAttrPickSensitive, n);
    });
}

void VISPIC(int picture, int visible) {
    guarded([&] {
        if (!ENTCHK(65, 1)) return;
        BUFATR(picture, visible, 1);
    });
}

void LPSPIC(int picture, int sensitive) {
    guarded([&] {
        if (!ENTCHK(66, 1)) return;
        BUFATR(picture, sensitive, 2);
    });
}

void BGNNAM(int name) {
    guarded([&] {
        if (!ENTCHK(186, 0)) return;
        GraphicsState& s = graphics_state();
        // Tested before counting, so a refused name leaves the depth unchanged and needs no
        // ENDNAM.
        if (s.name_depth > kMaxNameDepth - 1) {
            ERRHND(212, s.name_depth);
            return;
        }
        s.name_depth += 1;
        set_argument(1);
        (void)ARGCHK(name, 1, 4095);
        EMITWD(kClsName, name);
    });
}

void ENDNAM() {
    guarded([] {
        if (!ENTCHK(187, 0)) return;
        GraphicsState& s = graphics_state();
        if (s.name_depth <= 0) {
            ERRHND(161, s.name_depth);
            return;
        }
        s.name_depth -= 1;
        EMITWD(kClsName, 0);
    });
}

void DATBUF(std::span<int> info, int n) {
    guarded([&] {
        if (!ENTCHK(303, 3)) return;
        GraphicsState& s = graphics_state();
        if (n <= 0) {
            set_argument(2);
            ERRHND(112, n);
            return;
        }
        // More than four values are never filled in, so a larger n asks for no more than four
        // words of room.
        need_words(info, std::min(n, 4), "DATBUF");
        if (s.current_block == 0) {
            ERRHND(32, 0);
            return;
        }
        // A positive word 6 marks a block whose word 1 leads to its primary; the figures below are
        // taken from the primary, whichever block is current.
        const BlockHandle primary = W(s.current_block, 6) <= 0 ? s.current_block : W(s.current_block, 1);
        BUFCMP(primary);
        // Word 2 holds the position of the word to read, not the value itself. It is read after
        // BUFCMP has run on the block.
        info[0] = W(primary, W(primary, 2));
        int extensions = 0;
        for (BlockHandle e = W(primary, 7); e != 0; e = W(e, 7)) {
            BUFCMP(e);
            ++extensions;
        }
        if (n >= 2) {
            // Hands out the figure remembered from last time and then stores the present one: if
            // word 4 held 300 and info[0] is now 450, the caller gets 300 and the next such call
            // gets 450. Calls with n = 1 leave the memory untouched.
            info[1] = W(primary, 4);
            W(primary, 4) = info[0];
        }
        if (n >= 3) info[2] = W(primary, 3);
        if (n >= 4) info[3] = extensions;
    });
}

void DELPIC(int picture) {
    guarded([&] {
        if (!ENTCHK(64, 1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(picture, 1, kMaxPictureNumber);
        if (slot_storage_mode() == kStoreByDevice) {
            EMITWD(kClsDeletePicture, picture);
            s.ctl.answer = 0;
            SNDCTL(1, kCtlStatus);
            if (s.ctl.answer != 0) ERRHND(s.ctl.answer, picture);
            return;
        }
        if (s.storage_kind == 0) {
            ERRHND(92, picture);
            return;
        }
        int arg = picture;
        storage_switch(3, arg);
    });
}

void HGHPIC(int picture, int value) {
    guarded([&] {
        if (!ENTCHK(69, 1)) return;
        GraphicsState& s = graphics_state();
        set_argument(1);
        (void)ARGCHK(picture, 1, kMaxPictureNumber);
        set_argument(2);
        (void)ARGCHK(value, 0, 32767);
        // Highlighting needs the pick service's storage mode, a device with the capability and a
        // buffer; if one is lacking, the call ends without a message.
        if (slot_storage_mode() != kStorePickService || (slot_word(2) & kCapHighlight) == 0 ||
            s.storage_kind != 1) {
            return;
        }
        const FoundRecord r = BUFFND(s.current_slot, picture, 0);
        // Position 0 means the picture has no record in the current slot.
        if (r.position == 0) {
            ERRHND(92, picture);
            return;
        }
        s.instr.word(1) = picture;
        s.instr.word(2) = value;
        s.instr.word(3) = r.block;
        s.instr.word(4) = r.position;
        call_pick_service(kOpPickHighlight);
    });
}

}  // namespace brx::graphics
