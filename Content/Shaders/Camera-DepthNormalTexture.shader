// The view-space normal and depth of what a camera sees, for cameras that
// ask for a depth-and-normals texture: red and green hold the normal's x
// and y (0.5 is 0), blue and alpha the distance along the view direction
// over the far plane in two bytes (blue the high one). The clear colour
// (0.5, 0.5, 1, 1) reads as a normal facing the camera at the far plane.
Shader "Hidden/Camera-DepthNormalTexture" {
Properties {
  _Color ("", Color) = (1, 1, 1, 1)
  _MainTex ("", 2D) = "white" { }
  _Cutoff ("", Float) = 0.5
}
SubShader {
  Tags { "RenderType" = "Opaque" }
  Pass {
    Fog { Mode Off }
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying highp vec4 normalAndDepth;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec3 _glesNormal;
uniform mat4 glstate_matrix_mvp;
uniform mat4 glstate_matrix_modelview0;
uniform mat4 glstate_matrix_invtrans_modelview0;
uniform vec4 _ProjectionParams;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  vec3 n = normalize((glstate_matrix_invtrans_modelview0 * vec4(_glesNormal, 0.0)).xyz);
  float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
  normalAndDepth = vec4(n.xy, depth, 0.0);
}
#endif
#ifdef FRAGMENT
void main() {
  highp float depth = clamp(normalAndDepth.z, 0.0, 1.0);
  // Two bytes: the high one, then what it leaves.
  highp vec2 bytes = fract(depth * vec2(1.0, 255.0));
  bytes.x -= bytes.y / 255.0;
  if (depth >= 1.0)
    bytes = vec2(1.0, 1.0);
  gl_FragColor = vec4(normalAndDepth.xy * 0.5 + 0.5, bytes);
}
#endif
" }
    }
  }
}
Fallback Off
}
