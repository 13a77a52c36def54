// Waving grass meshes of the terrain's detail layers: the atlas texture
// times the vertex colour, cut out by "_Cutoff"; the vertices sway with the
// wave time and speed of "_WaveAndDistance" in proportion to their colour's
// alpha (the quad's roots stay), tinted towards "_WavingTint" as they sway,
// and fade out towards the view distance from "_CameraPosition" (w: one
// over the squared distance). Where programs cannot run the grass stands
// still and does not fade.
Shader "Hidden/TerrainEngine/Details/WavingDoublePass" {
Properties {
  _WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" { }
  _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
  _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
  Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
  Pass {
    Cull Off
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying lowp vec4 color;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _WaveAndDistance;
uniform vec4 _CameraPosition;
uniform vec4 _WavingTint;
void main() {
  vec4 p = _glesVertex;
  float phase = (p.x * 0.1 + p.z * 0.07) * _WaveAndDistance.y + _WaveAndDistance.x * 40.0;
  float sway = sin(phase) * _WaveAndDistance.z * _glesColor.a * 0.1;
  p.x += sway;
  p.z += sway * 0.5;
  gl_Position = glstate_matrix_mvp * p;
  uv = _glesMultiTexCoord0.xy;
  vec3 d = _glesVertex.xyz - _CameraPosition.xyz;
  float fade = clamp(2.0 * (1.0 - dot(d, d) * _CameraPosition.w), 0.0, 1.0);
  vec3 tint = mix(vec3(1.0), _WavingTint.rgb, clamp(abs(sway) * 4.0, 0.0, 1.0));
  color = vec4(_glesColor.rgb * tint, fade);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform lowp float _Cutoff;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv);
  lowp float a = tex.a * color.a;
  if (a < _Cutoff)
    discard;
  gl_FragColor = vec4(tex.rgb * color.rgb * 2.0, a);
}
#endif
" }
    }
  }
}
SubShader {
  Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "Grass" }
  Pass {
    Cull Off Lighting Off
    AlphaTest Greater [_Cutoff]
    BindChannels { Bind "Vertex", vertex Bind "Color", color Bind "TexCoord", texcoord }
    SetTexture [_MainTex] { combine texture * primary DOUBLE, texture }
  }
}
Fallback Off
}
