// Billboard grass of the terrain's detail layers. Every corner of a quad
// arrives at its root: the tangent's first two components spread it along
// "_CameraRight" and "_CameraUp", so that the quad faces the camera. Then
// it sways and fades as the waving grass does. Programs only: without them
// the renderer leaves this mode out.
Shader "Hidden/TerrainEngine/Details/BillboardWavingDoublePass" {
Properties {
  _WavingTint ("Fade Color", Color) = (0.7, 0.6, 0.5, 0)
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" { }
  _WaveAndDistance ("Wave and distance", Vector) = (12, 3.6, 1, 1)
  _Cutoff ("Cutoff", Float) = 0.5
}
SubShader {
  Tags { "Queue" = "Geometry+200" "IgnoreProjector" = "True" "RenderType" = "GrassBillboard" }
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
attribute vec4 _glesTANGENT;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _WaveAndDistance;
uniform vec4 _CameraPosition;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
uniform vec4 _WavingTint;
void main() {
  vec4 p = _glesVertex;
  p.xyz += _glesTANGENT.x * _CameraRight.xyz + _glesTANGENT.y * _CameraUp.xyz;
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
Fallback Off
}
