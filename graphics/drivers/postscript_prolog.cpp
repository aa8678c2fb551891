// The prolog of the PostScript documents: the dictionary of procedures that
// the drawing text calls (page frame, fonts re-encoded for ISO Latin-1,
// text, dashes, paths, arcs, markers, pattern fills and images). Grey and
// colour documents differ only in the colour operator, the pattern strings
// and the image procedures.
#include "graphics/drivers/internal/postscript.h"

#include <string_view>

namespace brx::graphics {

namespace {

// The encoding vector, one line each as the driver breaks it.
constexpr std::string_view kEncoding[] = {
    "/ISO-Latin-1 [ 32 {/.notdef} repeat",
    "/space /exclam /quotedbl /numbersign /dollar /percent /ampersand",
    "/quoteright /parenleft /parenright /asterisk /plus /comma /minus",
    "/period /slash /zero /one /two /three /four /five /six /seven /eight",
    "/nine /colon /semicolon /less /equal /greater /question /at /A /B /C /D",
    "/E /F /G /H /I /J /K /L /M /N /O /P /Q /R /S /T /U /V /W /X /Y /Z",
    "/bracketleft /backslash /bracketright /asciicircum /underscore",
    "/quoteleft /a /b /c /d /e /f /g /h /i /j /k /l /m /n /o /p /q  /r /s /t",
    "/u /v /w /x /y /z /braceleft /bar /braceright /asciitilde /.notdef",
    "/dotlessi /dieresis /ring /grave /acute /circumflex /tilde /macron",
    "/breve /dotaccent /cedilla 21 {/.notdef} repeat",
    "/space /exclamdown /cent /sterling /currency /yen /brokenbar /section",
    "/dieresis /copyright /ordfeminine /guillemotleft /logicalnot /hyphen",
    "/registered /macron /degree /plusminus /twosuperior /threesuperior",
    "/acute /mu /paragraph /periodcentered /cedilla /onesuperior /ordmasculine",
    "/guillemotright /onequarter /onehalf /threequarters /questiondown",
    "/Agrave /Aacute /Acircumflex /Atilde /Adieresis /Aring /AE /Ccedilla",
    "/Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute /Icircumflex",
    "/Idieresis /Eth /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis",
    "/multiply /Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn",
    "/germandbls /agrave /aacute /acircumflex /atilde /adieresis /aring /ae",
    "/ccedilla /egrave /eacute /ecircumflex /edieresis /igrave /iacute",
    "/icircumflex /idieresis /eth /ntilde /ograve /oacute /ocircumflex /otilde",
    "/odieresis /divide /oslash /ugrave /uacute /ucircumflex /udieresis /yacute",
    "/thorn /ydieresis ] def",
};

// The 8 x 8 bit patterns of the hatch fills; 12 to 23 are the inverses of
// 0 to 11, 24 all clear and 25 all set.
constexpr std::string_view kPatterns[26] = {
    "77afddaf77ffddff", "0777777707fffdff", "efd7bb6dbbd7effe", "70afdfaf70777777", "f7f7c1dd1cddc1f7",
    "e3ddbe7f7f7fbedd", "e7dbbd7ee7dbbd7e", "77bbddeeeeddbb77", "e0eeeeee0eeeeeee", "007f7f7f00f7f7f7",
    "eef5fbf7efdfbf5f", "77afdfeff7fbfdfa", "8850225088002200", "f8888888f8000200", "1028449244281001",
    "8f5020508f888888", "08083e22e3223e08", "1c22418080804122", "1824428118244281", "8844221111224488",
    "1f111111f1111111", "ff808080ff080808", "110a0408102040a0", "8850201008040205", "0000000000000000",
    "ffffffffffffffff",
};

}  // namespace

// Each element of the result is one line of PostScript, but braces, brackets and definitions run
// on from one element to the next. A line cannot be moved or dropped by itself without unbalancing
// a procedure.
std::vector<std::string> postscript_prolog(const PostScriptPrologSettings& s) {
    std::vector<std::string> l;
    auto add = [&](std::string_view text) { l.emplace_back(text); };
    add("save/Tr$Ps exch def/Tr$Sta{Tr$Dict begin}def");
    // In Level 1 PostScript a dictionary cannot grow past its stated size, so each name defined
    // while this one is open, including those set when procedures run, uses up one of the 52
    // places.
    add("/Tr$Dict 52 dict def Tr$Dict begin/Tr$End{end}def");
    {
        std::string line = "/PgSta{/trag save def ";
        ps_integer(line, s.x_margin);
        // After the -90 rotation the drawing's x axis runs down the sheet, so the origin has to
        // start at the far end. With a y margin of 20 and a printable width of 800, it sits at 820
        // and x = 800 lands back on 20.
        ps_integer(line, s.landscape ? s.y_margin + s.printable_width : s.y_margin);
        line += s.landscape ? "translate -90 rotate" : "translate";
        l.push_back(line);
    }
    // This finishes PgSta, left open by the line before. The scale 0.24 is 72/300, so 300 drawing
    // units make one inch. PgEnd restores the state saved in trag, which undoes both translation
    // and scale before any showpage.
    add(s.showpage ? "0.24 dup scale}def/PgEnd{trag restore showpage}def" : "0.24 dup scale}def/PgEnd{trag restore}def");
    // A glyph's place in the vector is its character code: 32 fillers put space at 32. Adding or
    // losing one name shifts every glyph after it.
    for (std::string_view e : kEncoding) add(e);
    // Gfont maps font numbers 0 to 19 to font names; a higher number is a range error in the
    // interpreter. Sfont takes a matrix and then the number.
    add("/Fdict 20 dict def/FdB{Fdict begin}def Fdict/Gfont 20 array put");
    add("/Sfont{FdB Gfont exch get findfont exch makefont setfont end}def");
    // Cfont takes the base font name, the new name and the font number. It copies every entry but
    // FID, which definefont supplies itself, then replaces Encoding with the vector above and
    // notes the name in Gfont.
    add("/Cfont{FdB/fnum exch def/nnam exch def/bfd exch findfont");
    add("def/nfd bfd maxlength dict def bfd{exch dup/FID ne{dup/Encoding");
    add("eq{exch dup length array copy nfd 3 1 roll put}{exch nfd 3 1 roll put}");
    add("ifelse}{pop pop}ifelse}forall nfd/FontName nnam put Gfont fnum nnam put");
    add("nfd/Encoding ISO-Latin-1 put nnam nfd definefont pop end}def");
    // MfO takes the new name, the new number and the number of an existing font, and makes an
    // outlined copy. The copy needs one more place for StrokeWidth and another if UniqueID is new:
    // a maxlength of 20 without UniqueID gives 22. The changed UniqueID keeps cached filled glyphs
    // from being taken for outlined ones.
    add("/MfO{FdB Gfont exch get findfont/bfd exch def/fnum exch def/nnam exch def");
    add("Gfont fnum nnam put/dlen bfd maxlength 1 add def bfd dup/UniqueID known");
    add("{/UniqueID get 1 add}{pop/dlen dlen 1 add def 1}ifelse/uniqid exch def");
    add("/nfd dlen dict def bfd{exch dup/FID ne{exch nfd 3 1 roll put}{pop pop}");
    add("ifelse}forall nfd/FontName nnam put nfd/PaintType 2 put nfd");
    add("/StrokeWidth 50 put nfd/UniqueID uniqid put nnam nfd definefont pop end}def");
    // The end point is read before grestore, which would lose it, and is therefore in rotated
    // coordinates. Gtx2 and Gax2 first rotate by the angle given on top of the stack, which must
    // match the frame of the preceding text for the new piece to join on.
    add("/NxtP{currentpoint /ynxt exch def /xnxt exch def grestore}def");
    add("/GtX{moveto gsave rotate show NxtP}def");
    add("/GaX{moveto gsave rotate 0 exch ashow NxtP}def");
    add("/Gtx2{gsave rotate xnxt ynxt moveto rotate show NxtP}def");
    add("/Gax2{gsave rotate xnxt ynxt moveto rotate 0 exch ashow NxtP}def");
    // XjF is the share of the text width to step back: 0 starts at the point, 1 ends there, and a
    // width of 200 with 0.5 moves the start by -100. GaxJ adds XoF to the width first, as
    // stringwidth does not know the spacing ashow inserts.
    add("/GtxJ{moveto /XjF exch def gsave rotate dup stringwidth pop XjF mul");
    add("neg 0 rmoveto show grestore}def");
    add("/GaxJ{moveto /XjF exch def /XoF exch def gsave rotate dup stringwidth");
    add("pop XoF add XjF mul neg 0 rmoveto 0 exch ashow grestore}def");
    add("/SlW{setlinewidth}def/SlC{setlinecap}def/SmL{setmiterlimit}def");
    add(s.colour ? "/RGB{setrgbcolor}def" : "/Gv{setgray}def");
    add("/SlJ{setlinejoin}def/Lt1{[] 0 setdash}def");
    // Ldef takes the line type and siz, and reads the current line width, so SlW must come first.
    // With siz 16 and width 2, type 3 gives [2 14], 5 gives [16 7 2 7], 7 gives [16 4 2 4 2 4], 8
    // gives [8 4 8 12] and types not listed give [24 8]. A siz too small for the width makes a
    // negative dash, which setdash rejects. The type stays on the stack through the tests until
    // the last pop.
    add("/Ldef{/siz exch def/wid currentlinewidth def");
    add("dup 3 eq{[wid dup siz exch sub]}{dup 4 eq{[siz]}");
    add("{dup 5 eq{[siz dup wid sub 0.5 mul dup wid exch]}");
    add("{dup 7 eq{[siz dup wid 2 mul sub 3 div dup wid exch 2 copy]}");
    add("{dup 8 eq{[siz 0.5 mul dup dup 0.5 mul exch dup 1.5 mul]}");
    add("{[siz 1.5 mul siz 0.5 mul]}");
    add("ifelse}ifelse}ifelse}ifelse}ifelse 0 setdash pop}def");
    add("/TrS{newpath moveto}def");
    // The operands are a flag, the relative steps and their count. The step nearest the top is
    // drawn first, so steps are pushed in reverse. A flag other than 1 leaves the path open, and a
    // further call can extend it.
    add("/TrV{{rlineto}repeat 1 eq{stroke}if}def");
    add("/TrP{{rlineto}repeat 1 eq{closepath eofill}if}def");
    add("/TrR{rmoveto{rlineto}repeat 1 eq{stroke}if}def");
    // Steps of zero length leave a dot only where round line caps are set.
    add("/Tr2{{rmoveto 0 0 rlineto}repeat stroke}def");
    add("/TrE{stroke}def");
    // The top operand 1 starts a new path; otherwise the arc is joined to the current point by a
    // straight line. The next one picks the direction, 0 being counterclockwise.
    add("/GcA{1 eq{newpath}if 0 eq{arc}{arcn}ifelse}def");
    add("/Mark{gsave [] 0 setdash");
    add("translate 2 div dup scale 0.2 SlW newpath");
    add(" dup 0 eq{1 SlC 2.0 SlW 0 0 moveto 0 0 rlineto}");
    add("{dup 1 eq{ 0 2 moveto 2 -2 -2 -2 2{lineto}repeat closepath}");
    add("{dup 2 eq{ 0 -2 moveto -2 2 2 2 2{lineto}repeat closepath}");
    add("{dup 3 eq{ 0 -2 0 2 -2 0 2 0 2{moveto lineto}repeat}");
    add("{dup 4 eq{-2 -2 2 2 -2 2 2 -2 2{moveto lineto}repeat}");
    add("{dup 5 eq{-2 -2 moveto -2 2 2 2 2 -2 3{lineto}repeat closepath}");
    add("{dup 6 eq{-2 0 moveto 0 2 2 0 0 -2 3{lineto}repeat closepath}");
    add("{dup 7 eq{-1 -2 moveto -2 -1 -2 1 -1 2 1 2 2 1 2 -1 1 -2 7");
    add("{lineto}repeat closepath}");
    // Types above 7 end here and get a plus and a cross laid over each other.
    add("{0 -2 0 2 -2 0 2 0 -2 -2 2 2 -2 2 2 -2 4{moveto lineto}repeat}");
    add("ifelse}ifelse}ifelse}ifelse}ifelse}ifelse}ifelse}ifelse pop");
    add("stroke grestore}def");
    add("/Pdict 32 dict def/PdB{Pdict begin}def");
    // ClP leaves a gsave and Pdict open; Fpdf and Fudf close both with their final end grestore,
    // so one of them must follow each ClP. The begin at the end opens Pdict for the definitions up
    // to UnP.
    add("/ClP{closepath gsave eoclip PdB}def Pdict begin");
    {
        std::string line = "/PxR 300 ";
        // PxR is the number of drawing units per pixel: 100 pixels per inch gives 3. The setting
        // must not be zero.
        ps_integer(line, s.pixels_per_inch);
        line += "div def";
        l.push_back(line);
    }
    {
        // The row lengths must add up to the 26 patterns, here 3 + 5 x 4 + 3, because next runs
        // through kPatterns unchecked.
        static constexpr int kPerLine[] = {3, 4, 4, 4, 4, 4, 3};
        std::size_t next = 0;
        for (std::size_t row = 0; row < std::size(kPerLine); ++row) {
            std::string line = row == 0 ? "/Ppat [" : "";
            for (int i = 0; i < kPerLine[row]; ++i, ++next) {
                if (i > 0) line += ' ';
                line += '<';
                line += kPatterns[next];
                line += '>';
            }
            if (row + 1 == std::size(kPerLine)) line += "] def";
            l.push_back(line);
        }
    }
    // The loop makes a fresh matrix for each of the three names, so changing one leaves the others
    // alone.
    add("/PmX [8 0 0 1 0 0] def/UmX/ImX/SmX 3{matrix def}repeat");
    if (s.colour) {
        // Five pattern slots with a string per colour: red at the slot number, green 5 further on
        // and blue 10 further on. Upl holds each slot's length, at most 1024.
        add("/Urp [15{1024 string}repeat]def/Upl 5 array def");
        add("/rpat/gpat/bpat 3{1024 string def}repeat");
        add("/GiM{true 3 colorimage}def");
        add("/ncr/ncg/ncb 3{1 def}repeat/lsr/lsg/lsb 3{0 def}repeat");
        // nx must be set before UnP runs. Blue, green and red targets are pushed in that order so
        // that the r, g, b steps below each find theirs on top.
        add("/UnP{/org exch def/ind 0 def/iin 0 def nx{bpat ind gpat ind rpat ind");
        for (char c : {'r', 'g', 'b'}) {
            const std::string nc = std::string("nc") + c;
            const std::string ls = std::string("ls") + c;
            // A byte above 128 repeats the last value: 131 gives three more copies, one now and
            // two as the counter falls to 1. A smaller byte is a value halved to 7 bits: 65
            // becomes 131 and 127 becomes 255.
            l.push_back(nc + " 1 eq{org iin get/iin iin 1 add def dup 128 gt");
            l.push_back("{127 and/" + nc + " exch def}{1 bitshift dup 128 gt{1 add}if/" + ls + " exch def}");
            l.push_back("ifelse}{/" + nc + " " + nc + " 1 sub def}ifelse " + ls + " put");
        }
        // The end after the definition closes Pdict, so the procedures that follow go into Tr$Dict
        // and have to open Pdict through PdB or ClP.
        add("/ind ind 1 add def}repeat}def end");
        add("/Fpdf{/ny exch def/ind exch def/idg exch def/idr exch def");
        add("PmX 3 ny put translate 8 PxR mul ny PxR mul scale{8 ny 1 PmX");
        add("Ppat idr get Ppat idg get");
        add("Ppat ind get GiM 1 0 translate}repeat end grestore}def");
        // The negative height puts the first row of the tile at the top, hanging down from the
        // origin. For slot 2 the loop then fetches strings 2, 7 and 12.
        add("/Fudf{/ny exch def/nx exch def/ind exch def UmX 0 nx put UmX 3 ny neg put");
        add("translate nx PxR mul ny PxR mul scale/LeN Upl ind get def");
        add("/PbT 10/PgT 5/PrT 0 3{ind add Urp exch get 0 LeN getinterval def}repeat");
        add("{nx ny 8 UmX PrT PgT PbT GiM 1 0 translate}repeat end grestore}def");
        // The slot number is taken off the stack only after UnP, which uses ind as its own write
        // position. cvs serves to copy the unpacked bytes into the slot's string.
        add("/UdP{PdB/nx exch def UnP/ind exch def 10 bpat 5 gpat 0 rpat");
        add("3{0 nx getinterval exch ind add Urp exch get cvs pop}repeat");
        add("Upl ind nx put end}def");
    } else {
        add("/Urp [5{1024 string}repeat]def/Upl 5 array def/rpat 1024 string def");
        add("/GiM{image}def");
        add("/UnP{/ind 0 def{dup 128 gt{127 and{rpat ind lst put/ind ind 1 add def}");
        add("repeat}{1 bitshift dup 128 gt{1 add}if/lst exch def rpat ind lst put");
        add("/ind ind 1 add def}ifelse}forall}def end");
        add("/Fpdf{/ny exch def/ind exch def");
        add("PmX 3 ny put translate 8 PxR mul ny PxR mul scale{8 ny 1 PmX");
        add("Ppat ind get GiM 1 0 translate}repeat end grestore}def");
        add("/Fudf{/ny exch def/nx exch def/ind exch def UmX 0 nx put UmX 3 ny neg put");
        add("translate nx PxR mul ny PxR mul scale/PrT Urp ind get 0 Upl ind get");
        add("getinterval def{nx ny 8 UmX PrT GiM 1 0 translate}repeat end grestore}def");
        add("/UdP{PdB/nx exch def UnP/ind exch def");
        add("rpat 0 nx getinterval Urp ind get cvs pop Upl ind nx put end}def");
    }
    add("/PxS{/PwS save def PdB}def/PxE{end PwS restore}def");
    add("/PsS{PxS SmX currentmatrix pop}def");
    // Each row is an image one pixel high at its own point. SmX brings back the matrix that PsS
    // stored, so rows do not add up their translations. PhP instead moves down one row each time,
    // within the frame and nx set by PhS.
    add("/PxW{/nx exch def UnP translate ImX 0 nx put");
    add(s.colour ? "nx PxR mul PxR scale nx 1 8 ImX rpat gpat bpat GiM SmX setmatrix}def"
                 : "nx PxR mul PxR scale nx 1 8 ImX rpat GiM SmX setmatrix}def");
    add(s.colour ? "/PhP{UnP nx 1 8 ImX rpat gpat bpat GiM 0 -1 translate}def"
                 : "/PhP{UnP nx 1 8 ImX rpat GiM 0 -1 translate}def");
    add("/PhS{PxS/nx exch def translate scale ImX 0 nx put}def");
    // Pdict is already closed, so this end closes Tr$Dict; Tr$Sta opens it again for the drawing
    // text.
    add("end");
    add("Tr$Sta");
    add("%%EndProlog");
    return l;
}

}  // namespace brx::graphics
