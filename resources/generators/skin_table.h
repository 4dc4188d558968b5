// The named skin bitmaps of Ostrevan, in loading order, with the sizes the
// default skin library (KelvarionGraphics.dll) draws them at. One table for
// three readers: make_skin.cpp draws each bitmap at this size, shell/skin.cpp
// loads the names in this order (DIB and fallback flags from here), and the
// skin tests check the built library against it. Included by host and
// Windows code alike, so it uses nothing but plain C++.
//
// Where a size is forced by a view's layout, the note says which rectangle
// sets it; the other sizes were chosen so that the derived metrics give
// sensible windows (view title bar 18, main title bar 20, list headers 48).
//
// Geometry inside the default bitmaps that other views rely on:
//   Mixer_F_Module_*  38 x 600: lamps, name areas, faders and meter wells at the
//                     Full zone and paint table rectangles; meter wells x 28-32,
//                     y 475-592; fader slot x 12-14, y 478-578.
//   Mixer_Z_Module_*  96 x 4294: section bands ending at y 240, 1168, 1898,
//                     2026, 3090, 3433, 3945, 4293 (input), 2356, 2700, 3096,
//                     3433, 3945, 4293 (Rtn); value fields are 20-pixel plates
//                     from x 25 to 87 on a 30-pixel pitch inside each section;
//                     channel fader slot x 18-20, y 3995-4251; meter wells
//                     x 58-70, y 4001-4270; XY pad 12,3499-85,3575.
//   Mixer_W_Module_*  sections side by side in 96-pixel columns, the Zoom
//                     sections in the same order, 640 high.
//   Mixer_F_Meter(_Mono)  5 x 118: clip light rows 0-9, segments 1 pixel each
//                     from row 117 upwards (102 segments); left bar x 0-1,
//                     right bar x 3-4 (mono: x 0-4).
//   Mixer_Z_Meter(_Mono)  13 x 284: clip light rows 15-24, segments from row 283
//                     upwards (254 segments, to row 30); left bar x 0-5, right
//                     bar x 7-12 (the SoundFile meter panel's x 12-24 and the
//                     Record column's x 30-42 less their left edge).
//   Mixer_Z_Meter_Dyn_GR  6 x 120: the lit gain-reduction bar, growing down.
//   LED_Green_S_n / LED_Green_M_n: glyphs 0-9, colon, point, <, >, minus, plus.
//   MTEntry_Texture_nn: tiles of 48 x 24; _Sel_ brighter, _Auto_ dimmed with a
//                     grid, so entries stay told apart in automation display.
#pragma once

struct SkinBitmapSpec {
  const char* name;
  int width, height;   // size in the default skin
  bool dib;            // loaded as a DIB section (views read its pixels)
  bool fallback;       // may come from KelvarionGraphics.dll when a Shades file lacks it
};

#define SKIN_LED_ROWS(set, w, h, cw) \
  {"LED_Green_" set "_0", w, h, false, false}, {"LED_Green_" set "_1", w, h, false, false}, \
  {"LED_Green_" set "_2", w, h, false, false}, {"LED_Green_" set "_3", w, h, false, false}, \
  {"LED_Green_" set "_4", w, h, false, false}, {"LED_Green_" set "_5", w, h, false, false}, \
  {"LED_Green_" set "_6", w, h, false, false}, {"LED_Green_" set "_7", w, h, false, false}, \
  {"LED_Green_" set "_8", w, h, false, false}, {"LED_Green_" set "_9", w, h, false, false}, \
  {"LED_Green_" set "_10", cw, h, false, false}, {"LED_Green_" set "_11", w, h, false, false}, \
  {"LED_Green_" set "_12", w, h, false, false}, {"LED_Green_" set "_13", w, h, false, false}, \
  {"LED_Green_" set "_14", w, h, false, false}, {"LED_Green_" set "_15", w, h, false, false}

#define SKIN_TEXTURE_ROWS(n) \
  {"MTEntry_Texture_" n, 48, 24, true, false}, {"MTEntry_Texture_Sel_" n, 48, 24, true, false}, \
  {"MTEntry_Texture_Auto_" n, 48, 24, true, false}

inline constexpr SkinBitmapSpec kSkinBitmapTable[] = {
  // Module backgrounds. Full: records reach x 36, y 599. Zoom: x 94, y 4271,
  // sections to y 4293. Wide: x 860 / 471 / 286, y 635 / 625 / 625.
  {"Mixer_F_Module_Input", 38, 600, true, false},
  {"Mixer_Z_Module_Input", 96, 4294, true, false},
  {"Mixer_W_Module_Input", 864, 640, true, false},
  {"Mixer_F_Module_Rtn", 38, 600, true, false},
  {"Mixer_Z_Module_Rtn", 96, 4294, true, false},
  {"Mixer_W_Module_Rtn", 476, 640, true, false},
  {"Mixer_F_Module_Output", 38, 600, true, false},
  {"Mixer_Z_Module_Output", 96, 4294, true, false},
  {"Mixer_W_Module_Output", 290, 640, true, false},
  // Control sprites (ControlSpriteList order). Full fader knob: area 6,470-24,591
  // over travel 470-569; lamps cut to their placement rectangles.
  {"Mixer_F_Chan_Fader_Knob_Yellow", 19, 23, true, true},
  {"Mixer_F_Chan_Fader_Knob_Blue", 19, 23, true, true},
  {"Mixer_F_Chan_Fader_Knob_Aqua", 19, 23, true, true},
  {"Mixer_F_Chan_Fader_Knob_Red", 19, 23, true, true},
  {"Mixer_F_Chan_Fader_Knob_LtRed", 19, 23, true, true},
  {"Mixer_F_Sw_Eq", 7, 22, true, true},
  {"Mixer_F_Sw_Dyn_Gate", 7, 22, true, true},
  {"Mixer_F_Sw_Dyn_Comp", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_Pre_On", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_Pre_Bypass", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_Post_On", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_Post_Bypass", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_FRes_On", 7, 22, true, true},
  {"Mixer_F_Sw_Fx_FRes_Bypass", 7, 22, true, true},
  {"Mixer_F_Sw_Aux_On", 4, 20, true, true},
  {"Mixer_F_Sw_Solo", 29, 17, true, true},
  {"Mixer_F_Sw_Mute", 29, 17, true, true},
  // Zoom channel fader knob: area 8,3980-34,4270 over travel 3980-4236.
  {"Mixer_Z_Chan_Fader_Knob_Yellow", 27, 35, true, true},
  {"Mixer_Z_Chan_Fader_Knob_Blue", 27, 35, true, true},
  {"Mixer_Z_Chan_Fader_Knob_Aqua", 27, 35, true, true},
  {"Mixer_Z_Chan_Fader_Knob_Red", 27, 35, true, true},
  {"Mixer_Z_Chan_Fader_Knob_LtRed", 27, 35, true, true},
  // Slider knobs: pan area 10,3828-90,3854 over x 10-74; aux pan 11,2907-88,2923
  // over x 11-75; aux level fader 64,2964-90,3044 over y 2964-3028.
  {"Mixer_Z_Horz_Knob_Yellow", 17, 27, true, true},
  {"Mixer_Z_Horz_Knob_Blue", 17, 27, true, true},
  {"Mixer_Z_Horz_Knob_Red", 17, 27, true, true},
  {"Mixer_Z_Horz_Knob_LtRed", 17, 27, true, true},
  {"Mixer_Z_Horz_Knob_Aqua", 17, 27, true, true},
  {"Mixer_Z_Horz_KnobSmall_Aqua", 14, 17, true, true},
  {"Mixer_Z_Vert_Knob_Aqua", 27, 17, true, true},
  {"Mixer_Z_XYPan_Pointer", 13, 13, true, true},   // pad 12,3499-85,3575 over 12-73 x 3499-3563
  {"Mixer_Z_XYPan_Node_Cancel", 13, 13, true, true},
  {"Mixer_Z_Sw_Phs_Swap_Mono", 24, 16, true, true},
  {"Mixer_Z_Sw_Eq_Cut", 24, 16, true, true},
  {"Mixer_Z_Sw_Eq_Reset", 24, 16, true, true},
  {"Mixer_Z_Sw_Eq_In", 24, 16, true, true},
  {"Mixer_Z_Sw_Dyn_KeyListen_On", 24, 16, true, true},
  {"Mixer_Z_Sw_Dyn_Gate_Rvrs", 24, 16, true, true},
  {"Mixer_Z_Sw_Dyn_Gate_On", 24, 16, true, true},
  {"Mixer_Z_Sw_Dyn_Comp_On", 24, 16, true, true},
  {"Mixer_Z_Sw_Aux_In", 24, 16, true, true},
  {"Mixer_Z_Sw_Aux_Pst_Fdr", 24, 16, true, true},
  {"Mixer_Z_Sw_Aux_Pst_Fx", 24, 16, true, true},
  {"Mixer_Z_Sw_Out_Asgn_Odd", 18, 14, true, true},
  {"Mixer_Z_Sw_Out_Asgn_Even", 18, 14, true, true},
  {"Mixer_Z_Sw_XYPan_In", 24, 16, true, true},
  {"Mixer_Z_Sw_Solo", 44, 23, true, true},          // solo zone 5,3728-48,3750
  {"Mixer_Z_Sw_Mute", 44, 23, true, true},
  {"Mixer_Z_Sw_Rtn_Phs_Swap_Mono", 24, 16, true, true},
  {"Mixer_Z_Sw_Out_Phs_Swap_Mono", 24, 16, true, true},
  {"Mixer_Z_Sw_Out_XYPan_Asgn", 24, 16, true, true},
  {"Mixer_Z_Sw_Fx_On", 40, 16, true, true},
  {"Mixer_Z_Sw_Fx_Bypass", 40, 16, true, true},
  {"Mixer_Z_Sw_Fx_FinalRes_On", 40, 16, true, true},
  {"Mixer_Z_Sw_Fx_FinalRes_Bypass", 40, 16, true, true},
  // Meters and header bands.
  {"Mixer_F_Meter", 5, 118, true, false},
  {"Mixer_F_Meter_Mono", 5, 118, true, false},
  {"Mixer_Z_Meter", 13, 284, true, false},
  {"Mixer_Z_Meter_Mono", 13, 284, true, false},
  {"Mixer_Z_Meter_Dyn_GR", 6, 120, true, false},
  {"Mixer_F_Client_Y", 16, 24, false, false},
  {"Mixer_Z_Client_Y", 16, 40, false, false},
  // LED glyphs: normal set 11 x 17 (colon 5), large set 16 x 25 (colon 7).
  SKIN_LED_ROWS("S", 11, 17, 5),
  SKIN_LED_ROWS("M", 16, 25, 7),
  // MT entry textures.
  SKIN_TEXTURE_ROWS("01"), SKIN_TEXTURE_ROWS("02"), SKIN_TEXTURE_ROWS("03"), SKIN_TEXTURE_ROWS("04"),
  SKIN_TEXTURE_ROWS("05"), SKIN_TEXTURE_ROWS("06"), SKIN_TEXTURE_ROWS("07"), SKIN_TEXTURE_ROWS("08"),
  SKIN_TEXTURE_ROWS("09"), SKIN_TEXTURE_ROWS("10"), SKIN_TEXTURE_ROWS("11"), SKIN_TEXTURE_ROWS("12"),
  SKIN_TEXTURE_ROWS("13"), SKIN_TEXTURE_ROWS("14"), SKIN_TEXTURE_ROWS("15"), SKIN_TEXTURE_ROWS("16"),
  SKIN_TEXTURE_ROWS("17"), SKIN_TEXTURE_ROWS("18"), SKIN_TEXTURE_ROWS("19"), SKIN_TEXTURE_ROWS("20"),
  // Frame and title bars. Main system buttons at x 99-193 of the Sys piece,
  // y 1-17: Sys 196 x 20.
  {"JOQ_Main_Bkgrnd", 64, 64, false, false},
  {"JOQ_Bkgrnd_01", 64, 64, false, false},
  {"JOQ_Bkgrnd_02", 64, 40, false, false},
  {"JOQ_Bkgrnd_03", 64, 64, false, false},
  {"JOQ_BkPlate_01", 200, 60, false, false},
  {"JOQ_Btn_01", 64, 22, false, true},
  {"JOQ_TitleBar_Main_Beg", 160, 20, false, false},
  {"JOQ_TitleBar_Main_Tile", 16, 20, false, false},
  {"JOQ_TitleBar_Main_Sys", 196, 20, false, false},
  {"JOQ_TitleBar_Main_Net_On", 24, 16, false, true},
  {"JOQ_TitleBar_Main_Net_Off", 24, 16, false, true},
  {"JOQ_TitleBar_Main_Net_Mode_View", 120, 18, false, true},
  {"JOQ_TitleBar_Main_Live_Input_Mode", 160, 20, false, true},
  {"JOQ_TitleBar_Beg", 40, 18, false, false},
  {"JOQ_TitleBar_Tile", 16, 18, false, false},
  {"JOQ_TitleBar_Close", 20, 18, false, false},
  {"JOQ_TitleBar_Ok", 28, 18, false, true},
  {"JOQ_TitleBar_Lock", 20, 18, false, true},
  // MultiTrack. Header boxes: number (8,8)-(36,24), label (49,6)-(129,26),
  // arm button (140,3)-(168,26); ruler panel buttons to x 172, y 29; button bar
  // switches to (671, 67).
  {"Audio_MT_Client_X", 32, 16, false, false},   // the button column: keys from x 1 to 30
  {"Audio_MT_Client_Y", 16, 70, false, false},
  {"Audio_MT_Btn_Bar_X", 32, 200, false, false},
  {"Audio_MT_Btn_Bar_Y", 680, 70, false, false},
  {"Audio_MT_In_Track", 176, 30, true, false},
  {"Audio_MT_Rtn_Track", 176, 30, true, false},
  {"Audio_MT_Out_Track", 176, 30, true, false},
  {"Audio_MT_Mstr_Track", 176, 40, true, false},
  {"Audio_MT_Video_Track", 176, 30, true, false},
  {"Audio_MT_Control_Track", 176, 30, true, false},
  {"Audio_MT_Sw_Zoom_In", 44, 23, false, false},
  {"Audio_MT_Sw_Zoom_Out", 44, 23, false, false},
  {"Audio_MT_Sw_Record", 29, 24, false, false},
  {"Audio_MT_Sw_Sel", 48, 31, false, false},
  {"Audio_MT_Sw_Wv", 48, 31, false, false},
  {"Audio_MT_Sw_Aut", 48, 31, false, false},
  {"Audio_MT_Sw_Ofst", 48, 32, false, false},
  {"Audio_MT_Sw_Solo_Mode", 23, 17, false, true},
  {"Audio_MT_Sw_Sync_Wait", 23, 17, false, true},
  {"Audio_MT_Sw_Sync_Lock", 23, 17, false, true},
  {"Audio_MT_Sw_Stop", 31, 20, false, false},
  {"Audio_MT_Sw_Play", 31, 20, false, false},
  {"Audio_MT_Sw_Play_Mark", 31, 20, false, false},
  {"Audio_MT_Sw_Play_Loop", 31, 20, false, false},
  {"Audio_MT_Sw_Auto_Rewind", 32, 20, false, false},
  // Other views.
  {"Audio_Reg_Client_Y", 16, 30, false, false},
  {"Audio_Reg_Btn_Bar_Y", 300, 30, false, false},
  // FX Choices and patch windows: buttons in the top row, the name box at
  // y 25-41 (the windows' header zones).
  {"Audio_FXChoices_Client_Y", 16, 44, false, false},
  {"Audio_FXChoices_Btn_Bar_Y", 240, 44, false, false},
  {"Audio_FXPrePatches_Client_Y", 16, 44, false, false},
  {"Audio_FXPrePatches_Btn_Bar_Y", 240, 44, false, false},
  {"Audio_FXPstPatches_Client_Y", 16, 44, false, false},
  {"Audio_FXPstPatches_Btn_Bar_Y", 240, 44, false, false},
  {"Audio_FXFResPatches_Client_Y", 16, 44, false, false},
  {"Audio_FXFResPatches_Btn_Bar_Y", 240, 44, false, false},
  {"Audio_AS_Btn_Bar_Y", 300, 30, false, false},
  {"Audio_MS_Btn_Bar_Y", 300, 30, false, false},
  {"Audio_PS_Btn_Bar_Y", 300, 30, false, false},
  // Record Setup's strip and rows: 494 wide, its buttons and fields to (490, 28).
  {"Audio_BMS_Btn_Bar_Y", 494, 30, false, false},
  {"Audio_BMS_BkPlate_01", 494, 40, false, false},
  {"Audio_BMS_BkPlate_02", 494, 40, false, false},
  {"Audio_DirX_PropPage_Client_Y", 16, 34, false, false},
  {"Audio_DirX_PropPage_Btn_Bar_Y", 400, 36, false, false},   // the title-strip zones reach y 34 and x 398
  {"Audio_DirX_PropPage_Bypass", 17, 28, false, true},
  // Progress popup: text (12,1)-(266,20), digits at (110,37), bar (10,69) 257 long.
  {"Audio_Progress_BkPlate_01", 278, 86, false, false},
  {"Audio_Progress_Bar_01", 257, 10, false, false},
  // Record column: zones to x 55, meter bars y 104-372.
  {"Audio_Record_Meter", 60, 380, false, false},
  {"Audio_Record_Remote", 316, 90, false, false},   // pressed images to (305, 79)
  {"Audio_Record_Remote_Sw_Stop", 69, 39, false, false},
  {"Audio_Record_Remote_Sw_SRP", 69, 39, false, false},
  {"Audio_Record_Remote_Sw_Rec", 69, 39, false, false},
  {"Audio_Record_Remote_Sw_RecRdy", 69, 39, false, false},
  // SoundFile: meter panel meters x 12-24, y 15-283; button bar buttons to
  // (727, 36); sample-info cells to (343, 28).
  {"Audio_SF_Client_X", 37, 16, false, false},
  {"Audio_SF_Btn_Bar_X", 37, 300, false, false},
  {"Audio_SF_Client_Y", 16, 40, false, false},
  {"Audio_SF_Btn_Bar_Y", 740, 40, false, false},
  {"Audio_SF_Sw_Record", 27, 23, false, false},
  {"Audio_SF_Sw_Lock", 23, 33, false, false},
  {"Audio_SF_SampleInfo_BkPlate", 360, 36, false, false},
  {"Audio_Library_Client_Y", 16, 30, false, false},
  {"Audio_Library_Btn_Bar_Y", 300, 30, false, false},
  {"Audio_AutoGallery_Client_Y", 16, 30, false, true},
  {"Audio_AutoGallery_Btn_Bar_Y", 300, 30, false, true},
  {"Audio_UserInput_Smpte", 260, 90, false, true},
  {"Audio_UserInput_Smpte_Sw_DefKey", 40, 20, false, true},
  {"Audio_UserInput_Smpte_Lock_Hrs", 24, 20, false, true},
  {"Audio_UserInput_Smpte_Lock_Mins", 24, 20, false, true},
  {"Audio_UserInput_Smpte_Lock_Secs", 24, 20, false, true},
  {"Audio_UserInput_Smpte_Lock_Frames", 24, 20, false, true},
  {"Audio_UserInput_Smpte_Lock_SFrames", 24, 20, false, true},
  {"Audio_UserInput_CtrlTrack", 400, 214, false, true},
  {"Audio_CtrlTrack_Client_Y", 16, 30, false, true},
  {"Audio_CtrlTrack_Btn_Bar_Y", 300, 30, false, true},
  {"Audio_FileV_Client_Y", 16, 30, false, true},
  {"Audio_FileV_Btn_Bar_Y", 300, 30, false, true},
  {"Mixer_Popup_Fader", 40, 200, false, true},
  {"Mixer_Popup_Fader_Knob", 27, 17, false, true},
};

#undef SKIN_LED_ROWS
#undef SKIN_TEXTURE_ROWS

inline constexpr int kSkinBitmapCount = static_cast<int>(sizeof kSkinBitmapTable / sizeof kSkinBitmapTable[0]);
static_assert(kSkinBitmapCount == 9 + 54 + 7 + 32 + 60 + 18 + 25 + 52, "every named skin bitmap is listed once");

// The About box picture, kept in the same library but outside the named list.
inline constexpr int kAboutBitmapWidth = 160, kAboutBitmapHeight = 160;
