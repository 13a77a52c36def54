// The terrain's far trees: quads whose four corners all arrive at the
// tree's root. The second texture coordinates spread each corner along the
// imposter camera's right and up axes (x across, y from below the root to
// the top), so that the quad shows the imposter picture the way it was
// taken. The first give the picture's column in the imposter strip (x) and
// its top or bottom (the sign of y). Seen from above, the pitch factor
// "_TreeBillboardCameraPos.w" lifts the quad's lower rim and the picture's
// with it, so that what lies below the root does not cut through the
// ground. Trees fade out towards the tree distance (the square root of
// "_TreeBillboardDistances.x") and are cut out at half alpha. Programs
// only: without them the tree renderer draws no billboards.
Shader "Hidden/TerrainEngine/BillboardTree" {
Properties {
  _MainTex ("Base (RGB) Alpha (A)", 2D) = "white" { }
}
SubShader {
  Tags { "Queue" = "Transparent-100" "IgnoreProjector" = "True" "RenderType" = "TreeBillboard" }
  Pass {
    Cull Off
    ZWrite On
    Program "vp" {
      SubProgram "gles " { "!!GLES
varying mediump vec2 uv;
varying lowp vec4 color;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesColor;
attribute vec4 _glesMultiTexCoord0;
attribute vec4 _glesMultiTexCoord1;
uniform mat4 glstate_matrix_mvp;
uniform vec4 _TreeBillboardCameraRight;
uniform vec4 _TreeBillboardCameraUp;
uniform vec4 _TreeBillboardCameraFront;
uniform vec4 _TreeBillboardCameraPos;
uniform vec4 _TreeBillboardDistances;
void main() {
  vec3 root = _glesVertex.xyz;
  float x = _glesMultiTexCoord1.x;
  float y = _glesMultiTexCoord1.y;
  float lift = _TreeBillboardCameraPos.w;
  float top = _glesMultiTexCoord0.y > 0.0 ? 1.0 : 0.0;
  float offset = y > 0.0 ? y : y * (1.0 - lift);
  vec3 corner = root + x * _TreeBillboardCameraRight.xyz + offset * _TreeBillboardCameraUp.xyz;
  gl_Position = glstate_matrix_mvp * vec4(corner, 1.0);
  uv = vec2(_glesMultiTexCoord0.x, top > 0.5 ? 1.0 : lift * 0.5);
  vec2 d = root.xz - _TreeBillboardCameraPos.xz;
  float far = max(_TreeBillboardDistances.x, 1e-4);
  float fade = clamp((far - dot(d, d)) / (0.2 * far), 0.0, 1.0);
  color = vec4(_glesColor.rgb, fade);
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
void main() {
  lowp vec4 tex = texture2D(_MainTex, uv);
  lowp float a = tex.a * color.a;
  if (a < 0.5)
    discard;
  gl_FragColor = vec4(tex.rgb * color.rgb, 1.0);
}
#endif
" }
    }
  }
}
Fallback Off
}
