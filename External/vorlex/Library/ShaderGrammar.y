/* The grammar of shader text. A pure LALR(1) parser: everything it builds
   goes through the ParseContext of the parse, and token strings are freed by
   the actions that take them or, on a syntax error, by the destructors. There
   are no error-recovery rules: the first syntax error ends the parse. */
%define api.pure full
%define api.prefix {vorlex_}
%define api.token.prefix {VX_}
%token-table
%expect 0

%parse-param {Vorlex::ParseContext* ctx} {void* scanner}
%lex-param {void* scanner}

%code requires {
#include "External/vorlex/Library/ParseContext.h"
}

%code {
#include <cstdlib>
#include <string>

// The stack starts with room for 200 states and doubles up to 10000;
// deeper nesting reports "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int vorlex_lex(VORLEX_STYPE* value, void* scanner);

namespace
{
void vorlex_error(Vorlex::ParseContext* ctx, void*, const char* message)
{
    ctx->ReportParseError(message);
}

// Token strings are malloc'ed by the scanner; the action that uses one frees it.
std::string Take(char* text)
{
    std::string copy(text != nullptr ? text : "");
    free(text);
    return copy;
}
} // namespace
}

%union {
    char* text;
    float number;
    int integer;
    unsigned int word;
    Vorlex::GrammarValue value;
    Vorlex::GrammarColor color;
    Vorlex::GrammarVector vector;
}

%destructor { free($$); } <text>
%destructor { free($$.name); } <color>

%token <text> IDENTIFIER STRING PROPERTYREFERENCE
%token <number> NUMBER
%token <integer> ON BLENDFACTOR CULLFACE TEXTUREDIMENSION COMPARISON MASK FOGMODE COLORMATERIALMODE
%token <integer> TEXGENMODE COMBINERSOURCE CHANNEL
%token OFF
%token SHADER PROPERTIES SUBSHADER CATEGORY FALLBACK DEPENDENCY PASS GRABPASS USEPASS TAGS NAME LOD RANGE
%token BIND BINDCHANNELS PROGRAM SUBPROGRAM LIGHTING SEPARATESPECULAR ZWRITE ZTEST ALPHATEST ALPHATOMASK
%token CULL OFFSET BLEND COLORMASK COLORMATERIAL FOG MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS
%token COLOR
%token SETTEXTURE FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB
%token MODE DENSITY
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN

%type <value> value
%type <color> color_value
%type <vector> vector4
%type <integer> boolean combiner_scale combiner_op combiner_arg
%type <word> combiner_expr

%%

shader_text
    : shader_head '{' properties_block shader_items '}'
    ;

shader_head
    : SHADER STRING                                     { ctx->SetShaderName(Take($2)); }
    ;

properties_block
    : %empty
    | PROPERTIES '{' property_decls '}'
    ;

property_decls
    : %empty
    | property_decls property_decl
    ;

property_decl
    : IDENTIFIER '(' STRING ',' COLOR ')' '=' vector4   { ctx->AddVectorProperty(Take($1), Take($3), Vorlex::kParserPropertyColor, $8); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector4   { ctx->AddVectorProperty(Take($1), Take($3), Vorlex::kParserPropertyVector, $8); }
    | IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector4  { ctx->AddVectorProperty(Take($1), Take($3), Vorlex::kParserPropertyVector, $8); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER    { ctx->AddFloatProperty(Take($1), Take($3), $8); }
    | IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
                                                        { ctx->AddRangeProperty(Take($1), Take($3), $13, $7, $9); }
    | IDENTIFIER '(' STRING ',' TEXTUREDIMENSION ')' '=' STRING texture_property_options
                                                        { ctx->AddTextureProperty(Take($1), Take($3), $5, Take($8)); }
    ;

texture_property_options
    : %empty
    | '{' texture_property_option_list '}'
    ;

texture_property_option_list
    : %empty
    | texture_property_option_list texture_property_option
    ;

texture_property_option
    : TEXGEN TEXGENMODE                                 { ctx->SetTexturePropertyTexGen($2); }
    | MATRIX PROPERTYREFERENCE                          { ctx->SetTexturePropertyMatrix(Take($2)); }
    | LIGHTMAPMODE
    | TEXTUREDIMENSION
    ;

shader_items
    : %empty
    | shader_items shader_item
    ;

shader_item
    : subshader_block
    | category_block
    | fallback_decl
    ;

category_block
    : category_head state_commands shader_items '}'     { ctx->EndCategory(); }
    ;

category_head
    : CATEGORY '{'                                      { ctx->PushState(); }
    ;

subshader_block
    : subshader_head subshader_body '}'                 { ctx->EndSubShader(); }
    ;

subshader_head
    : SUBSHADER '{'                                     { ctx->PushState(); }
    ;

subshader_body
    : pass_group
    | subshader_body pass_group
    ;

pass_group
    : state_commands pass_item
    ;

fallback_decl
    : FALLBACK STRING                                   { ctx->SetFallback(Take($2)); }
    | FALLBACK STRING ',' NUMBER                        { ctx->SetFallback(Take($2)); }
    | FALLBACK OFF                                      { ctx->SetFallbackOff(); }
    | DEPENDENCY STRING '=' STRING                      { ctx->AddDependency(Take($2), Take($4)); }
    ;

pass_item
    : pass_block
    | grab_pass
    | USEPASS STRING                                    { ctx->AddUsePass(Take($2)); }
    ;

pass_block
    : pass_head state_commands texture_stages '}'       { ctx->EndPass(); }
    ;

pass_head
    : PASS '{'                                          { ctx->BeginPass(); }
    ;

grab_pass
    : grab_pass_head grab_options '}'                   { ctx->EndGrabPass(); }
    ;

grab_pass_head
    : GRABPASS '{'                                      { ctx->BeginGrabPass(); }
    ;

grab_options
    : %empty
    | grab_options grab_option
    ;

grab_option
    : tags_block                                        { ctx->MergeTagsIntoGrabPass(); }
    | NAME STRING                                       { ctx->SetGrabPassName(Take($2)); }
    | STRING                                            { ctx->SetGrabPassTextureName(Take($1)); }
    ;

tags_block
    : tags_head tag_pairs '}'
    ;

tags_head
    : TAGS '{'                                          { ctx->BeginTags(); }
    ;

tag_pairs
    : %empty
    | tag_pairs tag_pair
    ;

tag_pair
    : IDENTIFIER '=' IDENTIFIER                         { ctx->AddTagPair(Take($1), Take($3)); }
    | STRING '=' STRING                                 { ctx->AddTagPair(Take($1), Take($3)); }
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : LOD NUMBER                                        { ctx->SetLOD($2); }
    | NAME STRING                                       { ctx->SetName(Take($2)); }
    | tags_block                                        { ctx->MergeTagsIntoState(); }
    | bind_channels_block
    | material_block
    | fog_block
    | COLOR color_value                                 { ctx->Top().constantColor = ctx->MakeColor($2); }
    | LIGHTING boolean                                  { ctx->Top().lighting = $2; }
    | SEPARATESPECULAR boolean                          { ctx->Top().separateSpecular = $2; }
    | ZWRITE boolean                                    { ctx->Top().depthWrite = $2; }
    | ALPHATOMASK boolean                               { ctx->Top().alphaToMask = $2; }
    | ZTEST COMPARISON                                  { ctx->Top().depthTest = $2; }
    | ZTEST OFF                                         { ctx->Top().depthTest = 0; }
    | ALPHATEST COMPARISON value                        { ctx->SetAlphaTest($2, $3); }
    | ALPHATEST OFF                                     { ctx->Top().alphaTest = 0; }
    | COLORMATERIAL COLORMATERIALMODE                   { ctx->Top().colorMaterial = $2; }
    | COLORMASK MASK                                    { ctx->Top().colorMask = $2; }
    | COLORMASK OFF                                     { ctx->Top().colorMask = 0; }
    | CULL CULLFACE                                     { ctx->Top().cull = $2; }
    | CULL OFF                                          { ctx->Top().cull = 0; }
    | BLEND BLENDFACTOR BLENDFACTOR                     { ctx->SetBlend($2, $3, $2, $3); }
    | BLEND BLENDFACTOR BLENDFACTOR ',' BLENDFACTOR BLENDFACTOR
                                                        { ctx->SetBlend($2, $3, $5, $6); }
    | BLEND OFF                                         { ctx->SetBlend(1, 0, 1, 0); }
    | OFFSET NUMBER ',' NUMBER                          { ctx->Top().offsetFactor = $2; ctx->Top().offsetUnits = $4; }
    | program_block
    ;

bind_channels_block
    : bind_channels_head bind_commands '}'              { ctx->EndBindChannels(); }
    ;

bind_channels_head
    : BINDCHANNELS '{'                                  { ctx->BeginBindChannels(); }
    ;

bind_commands
    : bind_command
    | bind_commands bind_command
    ;

bind_command
    : BIND STRING ',' CHANNEL                           { ctx->AddChannelBinding(Take($2), $4); }
    ;

material_block
    : material_head material_commands '}'               { ctx->EndMaterialBlock(); }
    ;

material_head
    : MATERIAL '{'                                      { ctx->PushState(); }
    ;

material_commands
    : %empty
    | material_commands material_command
    ;

material_command
    : AMBIENT color_value                               { ctx->Top().ambient = ctx->MakeColor($2); }
    | DIFFUSE color_value                               { ctx->Top().diffuse = ctx->MakeColor($2); }
    | SPECULAR color_value                              { ctx->Top().specular = ctx->MakeColor($2); }
    | EMISSION color_value                              { ctx->Top().emission = ctx->MakeColor($2); }
    | SHININESS value                                   { ctx->Top().shininess = Vorlex::MakeFloat($2); }
    ;

fog_block
    : fog_head fog_commands '}'                         { ctx->EndFogBlock(); }
    ;

fog_head
    : FOG '{'                                           { ctx->PushState(); }
    ;

fog_commands
    : %empty
    | fog_commands fog_command
    ;

fog_command
    : COLOR color_value                                 { ctx->Top().fogColor = ctx->MakeColor($2); }
    | MODE FOGMODE                                      { ctx->Top().fogMode = $2; }
    | DENSITY value                                     { ctx->Top().fogDensity = Vorlex::MakeFloat($2); }
    | RANGE value ',' value                             { ctx->Top().fogStart = Vorlex::MakeFloat($2); ctx->Top().fogEnd = Vorlex::MakeFloat($4); }
    ;

program_block
    : program_head subprogram_blocks '}'                { ctx->EndProgram(); }
    ;

program_head
    : PROGRAM STRING '{'                                { ctx->BeginProgram(Take($2)); }
    ;

subprogram_blocks
    : %empty
    | subprogram_blocks subprogram_block
    ;

subprogram_block
    : subprogram_head program_items '}'                 { ctx->EndSubProgram(); }
    ;

subprogram_head
    : SUBPROGRAM STRING '{'                             { ctx->BeginSubProgram(Take($2).c_str()); }
    | SUBPROGRAM '{'                                    { ctx->BeginSubProgram(nullptr); }
    ;

program_items
    : %empty
    | program_items program_item
    ;

program_item
    : STRING                                            { ctx->SetProgramText(Take($1)); }
    | BIND STRING CHANNEL                               { ctx->AddProgramBinding(Take($2), $3); }
    | FLOAT NUMBER PROPERTYREFERENCE                    { ctx->AddProgramVector(Take($3), $2, 1); }
    | VECTOR NUMBER PROPERTYREFERENCE                   { ctx->AddProgramVector(Take($3), $2, 4); }
    | MATRIX NUMBER PROPERTYREFERENCE                   { ctx->AddProgramMatrix(Take($3), $2, 4.0f); }
    | MATRIX NUMBER PROPERTYREFERENCE NUMBER            { ctx->AddProgramMatrix(Take($3), $2, $4); }
    | SETTEXTURE NUMBER PROPERTYREFERENCE TEXTUREDIMENSION
                                                        { ctx->AddProgramTexture(Take($3), true, $2, $4); }
    | SETTEXTURE PROPERTYREFERENCE TEXTUREDIMENSION     { ctx->AddProgramTexture(Take($2), false, 0.0f, $3); }
    | keywords_block
    | CONSTBUFFER STRING NUMBER                         { ctx->AddConstantBuffer(Take($2), $3); }
    | BINDCB STRING NUMBER                              { ctx->AddConstantBufferBinding(Take($2), $3); }
    ;

keywords_block
    : keywords_head keyword_strings '}'                 { ctx->EndKeywords(); }
    ;

keywords_head
    : KEYWORDS '{'                                      { ctx->BeginKeywords(); }
    ;

keyword_strings
    : %empty
    | keyword_strings STRING                            { ctx->AddKeyword(Take($2)); }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : texture_stage_head stage_body                     { ctx->EndStage(); }
    ;

texture_stage_head
    : SETTEXTURE PROPERTYREFERENCE                      { ctx->BeginStage(Take($2)); }
    ;

stage_body
    : %empty
    | '{' stage_commands '}'
    ;

stage_commands
    : %empty
    | stage_commands stage_command
    ;

stage_command
    : CONSTANTCOLOR color_value                         { ctx->SetStageConstantColor($2); }
    | COMBINE combiner_expr                             { ctx->SetStageCombiners($2, $2); }
    | COMBINE combiner_expr ',' combiner_expr           { ctx->SetStageCombiners($2, $4 | 0x00040004u); }
    | MATRIX PROPERTYREFERENCE                          { ctx->SetStageMatrix(Take($2)); }
    ;

combiner_expr
    : combiner_arg combiner_scale                       { $$ = Vorlex::CombinerWord($2, $1, 0, 0); }
    | combiner_arg combiner_op combiner_arg combiner_scale
                                                        { $$ = Vorlex::CombinerWord($4, $1, $2, $3); }
    | combiner_arg '*' combiner_arg combiner_scale      { $$ = Vorlex::CombinerWord($4, $1, 1, $3); }
    | combiner_arg '*' combiner_arg '+' combiner_arg combiner_scale
                                                        { $$ = Vorlex::CombinerWord($6, $1, 0xA0 + $3, $5); }
    | combiner_arg '*' combiner_arg '+' '-' combiner_arg combiner_scale
                                                        { $$ = Vorlex::CombinerWord($7, $1, 0xC0 + $3, $6); }
    | combiner_arg '*' combiner_arg '-' combiner_arg combiner_scale
                                                        { $$ = Vorlex::CombinerWord($6, $1, 0xE0 + $3, $5); }
    ;

combiner_arg
    : COMBINERSOURCE                                    { $$ = $1; }
    | ONE '-' COMBINERSOURCE                            { $$ = $3 | 8; }
    ;

combiner_op
    : '+'                                               { $$ = 2; }
    | '+' '-'                                           { $$ = 3; }
    | '-'                                               { $$ = 4; }
    | DOT3                                              { $$ = 6; }
    | DOT3RGBA                                          { $$ = 7; }
    | LERP '(' COMBINERSOURCE ')'                       { $$ = 0x80 + $3; }
    ;

combiner_scale
    : %empty                                            { $$ = 1; }
    | DOUBLE                                            { $$ = 2; }
    | QUAD                                              { $$ = 4; }
    ;

value
    : NUMBER                                            { $$.value = $1; $$.propertyID = -1; }
    | PROPERTYREFERENCE                                 { $$.value = 0.0f; $$.propertyID = Vorlex::PropertyIDOf(Take($1)); }
    ;

boolean
    : ON                                                { $$ = 1; }
    | OFF                                               { $$ = 0; }
    ;

color_value
    : '(' value ',' value ',' value ',' value ')'       { $$ = Vorlex::MakeGrammarColor($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')'                 { Vorlex::GrammarValue one = {1.0f, -1}; $$ = Vorlex::MakeGrammarColor($2, $4, $6, one); }
    | PROPERTYREFERENCE                                 { $$ = Vorlex::MakeGrammarColorReference($1); }
    ;

vector4
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'   { $$ = Vorlex::GrammarVector{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'              { $$ = Vorlex::GrammarVector{{$2, $4, $6, 1.0f}}; }
    ;

%%

namespace Vorlex
{
int RunShaderGrammar(ParseContext* ctx, void* scanner)
{
    return vorlex_parse(ctx, scanner);
}

const char* GetShaderTokenName(int kind)
{
    if (kind < 0 || kind > YYMAXUTOK)
        return "<no token>";
    return yytname[YYTRANSLATE(kind)];
}
} // namespace Vorlex
